// The direction "test" reports, and its text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "coded_picture.h"
#include "geometry/angle_factors.h"
#include "geometry/direction.h"
#include "geometry/math_runtime.h"

namespace {

const float kRadToDeg = DeriveAngleFactors(SinglePi).radToDeg;

struct DirectionCase {
  const char* name;
  FloatPoint first, second;
  double direction;
  const char* text;
};

class DirectionTest : public testing::TestWithParam<DirectionCase> {};

TEST_P(DirectionTest, IsADoubleFromTheStoredFactor) {
  const auto& c = GetParam();
  const double d = EdgeDirection(c.first, c.second, kRadToDeg);
  EXPECT_EQ(d, c.direction);
  EXPECT_EQ(DirectionText(d), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DirectionTest,
    testing::Values(
        DirectionCase{"Initial", {0, 20}, {-20, 0}, 44.99999752921998, "45"},
        DirectionCase{"RightToLeft", {150, 178}, {50, 178}, 0, "0"},
        DirectionCase{"LeftToRight", {50, 178}, {150, 178}, 179.99999011687993, "180"},
        DirectionCase{"Down", {100, 228}, {100, 128}, 89.99999505843996, "90"},
        DirectionCase{"Up", {100, 128}, {100, 228}, -89.99999505843996, "-90"},
        DirectionCase{"DownLeft", {10, 110}, {40, 140}, -134.99999258765996, "-135"},
        DirectionCase{"NearlyHorizontal", {198, 177}, {0, 178}, -0.28937014755237644, "-0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Direction, CoincidingPointsReportTheDomainErrorAndReadPlusNan) {
  int reports = 0;
  const MathErrorReporter previous = SetMathErrorReporter([&](const std::string&) { ++reports; });
  const double d = EdgeDirection({80, 158}, {80, 158}, kRadToDeg);
  SetMathErrorReporter(previous);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(DirectionText(d), "+NAN");
}

TEST(DirectionText, RoundsHalfToEvenAndSignsEveryNegative) {
  struct Row {
    double value;
    const char* text;
  };
  for (const Row& r : {Row{0.5, "0"}, Row{1.5, "2"}, Row{2.5, "2"}, Row{-0.5, "-0"},
                       Row{-0.0, "-0"}, Row{-1.5, "-2"}, Row{179.5, "180"}, Row{-134.5, "-134"},
                       Row{0.49999999999999994, "0"},
                       Row{-std::numeric_limits<double>::quiet_NaN(), "-NAN"},
                       Row{std::numeric_limits<double>::quiet_NaN(), "+NAN"}}) {
    EXPECT_EQ(DirectionText(r.value), r.text) << r.value;
  }
}

}  // namespace
