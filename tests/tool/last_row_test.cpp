// The row bound a batch waits for before making a block: no inside sample of
// the block lies below it, on a table of edges and on many random ones over
// pictures of several shapes, checked against the plain per-sample formula.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/angle_factors.h"
#include "geometry/block_sample.h"
#include "geometry/math_runtime.h"
#include "geometry/press.h"
#include "geometry/rotated_block.h"
#include "tools/last_row.h"

namespace {

// Each check turns an edge into a rotation, walks the whole block sample by sample, and compares
// the lowest picture row touched with what LastRowRead answers. LastSampledRow hands its rotation
// back through the reference argument, so both sides of the comparison start from the same
// numbers. One test takes its edges from a table, the other from a seeded generator. Both silence
// the math error reporter during the computation and restore it before asserting, since a failed
// ASSERT leaves the test at once.
const AngleFactors kFactors = DeriveAngleFactors(SinglePi);

// The last row an inside sample of the edge's block reads; -1 if none.
int LastSampledRow(int X1, int Y1, int X2, int Y2, int W, int H, Rotation& r) {
  r = RotationFromEdge(PointFromPress(X1, Y1, H), PointFromPress(X2, Y2, H), kFactors.radToDeg);
  const BlockTurn turn = TurnOf(r.angle, kFactors.degToRad);
  int last = -1;
  for (int i = -r.N; i <= r.N; ++i) {
    for (int j = -r.N; j <= r.N; ++j) {
      const SamplePosition p = SampleAt(i, j, turn, r.centre.x, r.centre.y, W, H);
      // The cast drops the fraction, so a sample at sy 12.7 reads row 12.
      if (p.inside) last = std::max(last, static_cast<int>(p.sy));
    }
  }
  return last;
}

struct RowCase {
  const char* name;
  int X1, Y1, X2, Y2;
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

const RowCase kEdges[] = {
    {"Level", 150, 100, 50, 100},     {"Upward", 100, 150, 100, 50},
    {"Diagonal", 0, 0, 198, 277},     {"ReachesTheBottom", 40, 270, 160, 270},
    {"AboveThePicture", 50, -400, 90, -420}, {"BelowThePicture", 50, 600, 90, 620},
    {"Coinciding", 80, 120, 80, 120}, {"OneApart", 10, 10, 11, 10},
};

class LastRow : public testing::TestWithParam<RowCase> {};

TEST_P(LastRow, NoSampleBelowTheBound) {
  const RowCase& c = GetParam();
  const MathErrorReporter previous = SetMathErrorReporter([](const std::string&) {});
  Rotation r;
  const int sampled = LastSampledRow(c.X1, c.Y1, c.X2, c.Y2, 199, 278, r);
  SetMathErrorReporter(previous);
  // A block wholly off the picture gives -1 here, so any bound from -1 up passes.
  EXPECT_LE(sampled, LastRowRead(r, 278));
  // Rows run from 0 to 277, so the bound must itself be a row of the picture.
  EXPECT_LT(LastRowRead(r, 278), 278);
}

INSTANTIATE_TEST_SUITE_P(Edges, LastRow, testing::ValuesIn(kEdges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LastRowRandom, NoSampleBelowTheBoundOnRandomEdges) {
  std::mt19937 random(12);
  for (const auto& [W, H] : {std::pair{199, 278}, std::pair{640, 97}, std::pair{31, 500}}) {
    // Presses reach half a picture past each side: for W = 199, x runs from -99 to 298. A length
    // of 0 makes the two presses coincide.
    std::uniform_int_distribution<int> x(-W / 2, W + W / 2), y(-H / 2, H + H / 2), len(0, 90);
    std::uniform_real_distribution<double> turn(0, 6.283185307179586);
    for (int k = 0; k < 300; ++k) {
      const int X1 = x(random), Y1 = y(random);
      const double a = turn(random), l = len(random);
      const int X2 = X1 + static_cast<int>(l * std::cos(a)), Y2 = Y1 + static_cast<int>(l * std::sin(a));
      const MathErrorReporter previous = SetMathErrorReporter([](const std::string&) {});
      Rotation r;
      const int sampled = LastSampledRow(X1, Y1, X2, Y2, W, H, r);
      SetMathErrorReporter(previous);
      ASSERT_LE(sampled, LastRowRead(r, H)) << X1 << " " << Y1 << " " << X2 << " " << Y2 << " on " << W << "x" << H;
    }
  }
}

}  // namespace
