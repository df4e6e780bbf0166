// Presses anywhere in 32 bits: the block's side is exact and judged without
// overflow before N is used, N never comes from an out-of-range conversion,
// and the inside count, taken row by row from the inside runs, is the count of
// the plain per-sample test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "geometry/angle_factors.h"
#include "geometry/block_sample.h"
#include "geometry/math_runtime.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"

namespace {

// Checks a rotated block's size and its count of inside samples for edges from ordinary to
// extreme. RotationFromEdge turns two points into N, side, centre and angle; the first table
// checks N, side and BlockWithinLimit's verdict on the side, and the second passes the centre, N
// and angle on to CountInsideSamples. Both tests swap in a silent math error reporter around
// RotationFromEdge alone and put the earlier one back at once, so that later tests keep the
// reporter they had.
const AngleFactors kFactors = DeriveAngleFactors(SinglePi);
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr std::int64_t kLongMax = std::numeric_limits<std::int64_t>::max();

// The expected side is 2 x the edge's length + 1, with the length's fraction dropped, and needs 64
// bits; N is the length held to the largest int. From corner to corner the length is 2^32 x
// sqrt(2) = 6,074,000,999.95, so side is 12,148,001,999 while N stops at 2,147,483,647. An
// infinite or NaN length gives both their largest values, and the limit then turns the block down.
struct SideCase {
  const char* name;
  FloatPoint first, second;
  int N;
  std::int64_t side;
  bool withinLimit;
};
void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }

class BlockSideTest : public testing::TestWithParam<SideCase> {};

TEST_P(BlockSideTest, SideIsExactAndJudgedWithoutOverflow) {
  const SideCase& c = GetParam();
  const MathErrorReporter previous = SetMathErrorReporter([](const std::string&) {});
  const Rotation r = RotationFromEdge(c.first, c.second, kFactors.radToDeg);
  SetMathErrorReporter(previous);
  EXPECT_EQ(r.N, c.N);
  EXPECT_EQ(r.side, c.side);
  EXPECT_EQ(BlockWithinLimit(r.side), c.withinLimit);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlockSideTest,
    testing::Values(
        SideCase{"LargestWithinLimit", {0, 0}, {0, 4999}, 4999, 9999, true},
        SideCase{"JustOverTheLimit", {0, 0}, {0, 5000}, 5000, 10001, false},
        SideCase{"TwoBillionApart", {-1e9f, 0}, {1e9f, 0}, 2'000'000'000, 4'000'000'001, false},
        // The float of 2^31 - 1 is 2^31: an edge of 2^32, past any int.
        SideCase{"WholeIntRange",
                 {-2147483648.0f, 0},
                 {2147483647.0f, 0},
                 kIntMax,
                 8'589'934'593,
                 false},
        SideCase{"CornerToCorner",
                 {-2147483648.0f, -2147483648.0f},
                 {2147483647.0f, 2147483647.0f},
                 kIntMax,
                 12'148'001'999,
                 false},
        SideCase{"InfiniteEdge", {kInf, 0}, {0, 0}, kIntMax, kLongMax, false},
        SideCase{"NotANumber", {std::nanf(""), 0}, {0, 0}, kIntMax, kLongMax, false},
        SideCase{"CoincidingPoints", {80, 158}, {80, 158}, 0, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A side of 2N + 1 is odd, so 9999 is the largest a block can have within the limit, and 10,000
// tests the boundary itself; 10,001 squared is already 100,020,001. A side of 0 is refused as
// well, since even N = 0 gives 1.
TEST(BlockWithinLimit, HoldsUpToTheLimitAndNoFurther) {
  EXPECT_TRUE(BlockWithinLimit(1));
  EXPECT_TRUE(BlockWithinLimit(10'000));  // 10^8 samples exactly
  EXPECT_FALSE(BlockWithinLimit(10'001));
  EXPECT_FALSE(BlockWithinLimit(3'037'000'500));  // its square overflows 64 bits
  EXPECT_FALSE(BlockWithinLimit(kLongMax));
  EXPECT_FALSE(BlockWithinLimit(0));
}

struct CountCase {
  const char* name;
  FloatPoint first, second;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class InsideCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(InsideCountTest, EqualsThePerSampleCount) {
  constexpr int W = 199, H = 278;
  const CountCase& c = GetParam();
  const MathErrorReporter previous = SetMathErrorReporter([](const std::string&) {});
  const Rotation r = RotationFromEdge(c.first, c.second, kFactors.radToDeg);
  SetMathErrorReporter(previous);
  const BlockTurn turn = TurnOf(r.angle, kFactors.degToRad);
  std::int64_t plain = 0;
  // Both ends are included, which makes (2N + 1) squared samples, or a single one for coinciding
  // points, where N is 0. The edge of PictureInsideTheBlock is about 1030 long, so its plain count
  // visits over four million samples.
  for (int i = -r.N; i <= r.N; ++i) {
    for (int j = -r.N; j <= r.N; ++j)
      plain += SampleAt(i, j, turn, r.centre.x, r.centre.y, W, H).inside;
  }
  EXPECT_EQ(CountInsideSamples(W, H, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad),
            plain);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InsideCountTest,
    testing::Values(CountCase{"InitialPoints", {0, 20}, {-20, 0}},
                    CountCase{"HorizontalRightToLeft", {150, 178}, {50, 178}},
                    CountCase{"HorizontalLeftToRight", {50, 178}, {150, 178}},
                    CountCase{"Vertical", {100, 228}, {100, 128}},
                    CountCase{"DownAndLeft", {10, 110}, {40, 140}},
                    CountCase{"NearlyHorizontal", {198, 177}, {0, 178}},
                    CountCase{"PictureDiagonal", {0, 278}, {198, 1}},
                    CountCase{"PictureInsideTheBlock", {-300, -200}, {500, 450}},
                    CountCase{"BlockOffThePicture", {5000, 5000}, {5100, 5060}},
                    CountCase{"CoincidingPoints", {80, 158}, {80, 158}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
