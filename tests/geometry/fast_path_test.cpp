// The direct painter against the plain per-sample formula, bit for bit, on
// many random edges: on and off the picture, nearly horizontal, vertical,
// half-turn and coinciding.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "coded_picture.h"
#include "geometry/angle_factors.h"
#include "geometry/math_runtime.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"

namespace {

const AngleFactors kFactors = DeriveAngleFactors(SinglePi);

std::vector<std::pair<FloatPoint, FloatPoint>> Edges() {
  std::vector<std::pair<FloatPoint, FloatPoint>> edges = {
      {{0, 20}, {-20, 0}},      {{150, 178}, {50, 178}}, {{50, 178}, {150, 178}},
      {{100, 228}, {100, 128}}, {{100, 128}, {100, 228}}, {{198, 177}, {0, 178}},
      {{0, 178}, {198, 177}},   {{80, 158}, {80, 158}},   {{10, 110}, {40, 140}},
      {{0, 278}, {198, 1}},
  };
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> onPicture(-20, 300), far(-2000, 2000), small(-3, 3);
  for (int k = 0; k < 150; ++k) {
    const FloatPoint a{float(onPicture(random)), float(onPicture(random))};
    FloatPoint b{float(onPicture(random)), float(onPicture(random))};
    if (k % 5 == 1) b = {a.x + small(random), a.y + small(random)};  // short and coinciding
    if (k % 5 == 2) b = {a.x + far(random), a.y + small(random)};    // nearly horizontal
    if (k % 5 == 3) b = {a.x + small(random), a.y + far(random)};    // nearly vertical
    if (k % 5 == 4) b = {float(far(random)), float(far(random))};    // mostly off the picture
    edges.emplace_back(a, b);
  }
  return edges;
}

TEST(FastPath, PaintsExactlyWhatThePlainFormulaPaints) {
  const MathErrorReporter previous = SetMathErrorReporter([](const std::string&) {});
  RasterPicture picture = CodedPicture(199, 278);
  for (const auto& [first, second] : Edges()) {
    const Rotation r = RotationFromEdge(first, second, kFactors.radToDeg);
    // A surface smaller than most blocks, so clipping is exercised as well.
    RasterSurface reference(301, 257, 0x00ABCDEF), fast(301, 257, 0x00ABCDEF);
    DrawRotatedBlockReference(reference, picture, r.centre.x, r.centre.y, r.N, r.angle,
                              kFactors.degToRad);
    DrawRotatedBlock(fast, picture, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad);
    ASSERT_EQ(reference.Pixels(), fast.Pixels())
        << "edge " << first.x << "," << first.y << " -> " << second.x << "," << second.y;
  }
  SetMathErrorReporter(previous);
}

}  // namespace
