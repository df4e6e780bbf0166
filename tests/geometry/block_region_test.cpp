// The rectangle a block reads is exactly the bounding box of the pixels its
// inside samples read, sample by sample: at the picture's corners and
// borders, for small and large blocks, turned every way, and for coinciding
// presses (nothing read).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "geometry/angle_factors.h"
#include "geometry/block_region.h"
#include "geometry/block_sample.h"
#include "geometry/math_runtime.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"

namespace {

// Checks BlockReadRect against an exhaustive scan. Each edge is turned into a Rotation, whose
// centre, N and angle go both to BlockReadRect and to BruteForce, and ExpectSameRect compares the
// two rectangles. One test walks the named cases and the other draws pseudo-random edges around
// small pictures. Both take their angle factors from the shared constant below, so a difference
// can't come from unequal constants.
const AngleFactors kFactors = DeriveAngleFactors(SinglePi);

PictureRect BruteForce(int W, int H, const Rotation& r) {
  const BlockTurn turn = TurnOf(r.angle, kFactors.degToRad);
  // Starts inverted, so the first inside sample sets all four sides: on a 600 x 400 picture, a
  // first read at (5, 7) turns {600, 400, -1, -1} into {5, 7, 5, 7}. Both corners are inclusive.
  PictureRect rect{W, H, -1, -1};
  for (int i = -r.N; i <= r.N; ++i) {
    for (int j = -r.N; j <= r.N; ++j) {
      const SamplePosition p = SampleAt(i, j, turn, r.centre.x, r.centre.y, W, H);
      if (!p.inside) continue;
      rect.x0 = std::min(rect.x0, static_cast<int>(p.sx));
      rect.x1 = std::max(rect.x1, static_cast<int>(p.sx));
      rect.y0 = std::min(rect.y0, static_cast<int>(p.sy));
      rect.y1 = std::max(rect.y1, static_cast<int>(p.sy));
    }
  }
  // x1 is still -1 only when no sample was inside, as a pixel column that was read is at least 0.
  return rect.x1 < 0 ? PictureRect{} : rect;
}

struct RegionCase {
  const char* name;
  int W, H;
  FloatPoint first, second;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the name for a failing
// parameter.
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }

// The names become test name suffixes, so each must be unique and hold only letters, digits or
// underscores.
const RegionCase kRegionCases[] = {
    {"SmallInTheMiddle", 600, 400, {300, 200}, {308, 206}},
    {"TopLeftCorner", 600, 400, {0, 400}, {-30, 380}},
    {"BottomRightCorner", 600, 400, {599, 1}, {640, 20}},
    {"AlongTheTopBorder", 600, 400, {100, 400}, {400, 400}},
    {"AlongTheLeftBorderDownward", 600, 400, {0, 50}, {0, 350}},
    {"LargeCoveringThePicture", 199, 278, {0, 278}, {198, 1}},
    {"HalfTurn", 199, 278, {50, 178}, {150, 178}},
    {"NearlyVertical", 301, 257, {150, 10}, {151, 250}},
    {"EntirelyOff", 100, 100, {300, 300}, {320, 310}},
    {"Coinciding", 199, 278, {80, 158}, {80, 158}},
    {"OnePixelPicture", 1, 1, {0, 1}, {-2, 0}},
};

class BlockRegionTest : public testing::TestWithParam<RegionCase> {
 protected:
  // The reporter outlives a single test, so the one replaced here is kept and put back in
  // TearDown.
  void SetUp() override {
    previous_ = SetMathErrorReporter([](const std::string&) {});
  }
  void TearDown() override { SetMathErrorReporter(previous_); }

 private:
  MathErrorReporter previous_;
};

void ExpectSameRect(const PictureRect& got, const PictureRect& want) {
  EXPECT_EQ(got.Empty(), want.Empty());
  // Corners are compared only when both rectangles hold pixels; if just one is empty, the check
  // above has already failed.
  if (got.Empty() || want.Empty()) return;
  EXPECT_EQ(got.x0, want.x0);
  EXPECT_EQ(got.y0, want.y0);
  EXPECT_EQ(got.x1, want.x1);
  EXPECT_EQ(got.y1, want.y1);
}

TEST_P(BlockRegionTest, IsTheBoundingBoxOfEveryReadPixel) {
  const RegionCase& c = GetParam();
  const Rotation r = RotationFromEdge(c.first, c.second, kFactors.radToDeg);
  ExpectSameRect(BlockReadRect(c.W, c.H, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad),
                 BruteForce(c.W, c.H, r));
}

INSTANTIATE_TEST_SUITE_P(Edges, BlockRegionTest, testing::ValuesIn(kRegionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs once, without a parameter, so GetParam must not be called here.
TEST_F(BlockRegionTest, RandomEdgesOnAndAroundOddPictures) {
  std::mt19937 random(20261215);
  for (const auto& [W, H] : {std::pair{7, 3}, std::pair{33, 17}, std::pair{255, 91}}) {
    // Ends reach half a picture beyond each border: for 7 x 3, x runs from -3 to 10 and y from -1
    // to 4, so both ends can also coincide.
    std::uniform_int_distribution<int> x(-W / 2, W + W / 2), y(-H / 2, H + H / 2);
    for (int k = 0; k < 150; ++k) {
      // Braces fix the order of the draws, x before y; parentheses would leave it to the compiler.
      const FloatPoint a{float(x(random)), float(y(random))}, b{float(x(random)), float(y(random))};
      const Rotation r = RotationFromEdge(a, b, kFactors.radToDeg);
      // ExpectSameRect reports its own lines, so the trace tells which edge and picture failed.
      SCOPED_TRACE(std::to_string(a.x) + "," + std::to_string(a.y) + " -> " + std::to_string(b.x) +
                   "," + std::to_string(b.y) + " on " + std::to_string(W) + "x" +
                   std::to_string(H));
      ExpectSameRect(BlockReadRect(W, H, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad),
                     BruteForce(W, H, r));
    }
  }
}

}  // namespace
