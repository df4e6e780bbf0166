// The direction "test" reports, and its text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "coded_picture.h"
#include "geometry/angle_factors.h"
#include "geometry/direction.h"
#include "geometry/math_runtime.h"
#include "tests/support/named_edges.h"

namespace {

// Checks that EdgeDirection gives the exact double expected for each named edge, and that
// DirectionText turns a double into the right text. The float factor kRadToDeg is shared by the
// tests and never changes. It lies just under 180 / pi, so a half turn reads 179.99999011687993
// rather than 180, and the rounding to whole degrees shows only in the text.
const float kRadToDeg = DeriveAngleFactors(SinglePi).radToDeg;

struct DirectionCase {
  NamedEdge edge;
  double direction;
  const char* text;
};

void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.edge.name; }

class DirectionTest : public testing::TestWithParam<DirectionCase> {};

TEST_P(DirectionTest, IsADoubleFromTheStoredFactor) {
  const auto& c = GetParam();
  const double d = EdgeDirection(c.edge.first, c.edge.second, kRadToDeg);
  EXPECT_EQ(d, c.direction);
  EXPECT_EQ(DirectionText(d), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DirectionTest,
    testing::Values(DirectionCase{edges::kInitial, 44.99999752921998, "45"},
                    DirectionCase{edges::kRightToLeft, 0, "0"},
                    DirectionCase{edges::kLeftToRight, 179.99999011687993, "180"},
                    DirectionCase{edges::kTopToBottom, 89.99999505843996, "90"},
                    DirectionCase{edges::kBottomToTop, -89.99999505843996, "-90"},
                    DirectionCase{edges::kBottomLeftToTopRight, -134.99999258765996, "-135"},
                    DirectionCase{edges::kNearlyLevel, -0.28937014755237644, "-0"}),
    [](const auto& info) { return std::string(info.param.edge.name); });

TEST(Direction, CoincidingPointsReportTheDomainErrorAndReadPlusNan) {
  int reports = 0;
  const MathErrorReporter previous = SetMathErrorReporter([&](const std::string&) { ++reports; });
  const double d = EdgeDirection(edges::kCoinciding.first, edges::kCoinciding.second, kRadToDeg);
  // The counting reporter holds a reference to the local reports, so the earlier reporter must be
  // back in place before this test returns.
  SetMathErrorReporter(previous);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(DirectionText(d), "+NAN");
}

TEST(DirectionText, RoundsHalfToEvenAndSignsEveryNegative) {
  struct Row {
    double value;
    const char* text;
  };
  // 0.49999999999999994 catches rounding done by adding 0.5 and taking the floor, since that sum
  // comes to exactly 1 in double. The two NaN rows differ only in the sign bit, which no
  // comparison with 0 can tell.
  for (const Row& r :
       {Row{0.5, "0"}, Row{1.5, "2"}, Row{2.5, "2"}, Row{-0.5, "-0"}, Row{-0.0, "-0"},
        Row{-1.5, "-2"}, Row{179.5, "180"}, Row{-134.5, "-134"}, Row{0.49999999999999994, "0"},
        Row{-std::numeric_limits<double>::quiet_NaN(), "-NAN"},
        Row{std::numeric_limits<double>::quiet_NaN(), "+NAN"}}) {
    EXPECT_EQ(DirectionText(r.value), r.text) << r.value;
  }
}

}  // namespace
