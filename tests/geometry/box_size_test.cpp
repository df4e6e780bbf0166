// The size options: each rule's size and rounding as a table, the words for
// sizes no box can take, the scaled map still taking the output's corners to
// the box's, the number of samples an antialiased pixel averages, and
// OpenCV's corners and size.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "geometry/box.h"
#include "geometry/box_size.h"

namespace {

// Table-driven checks of how a BoxOutput request turns into a size, a fault text and a BoxMap.
// Sized builds a request; the tests pass it to SizedOutput and BoxOutputFault, which need no
// corners, or together with corners to BoxFault and BoxMapOf. Mapped then applies a map's
// coefficients in double, so that the place where an output point lands can be compared with the
// box it came from. The tests share no state and can run in any order.
BoxOutput Sized(BoxSizeRule rule, std::int64_t width, std::int64_t height, double scale = 1,
                std::int64_t maxWidth = 0) {
  // A maximum width of 0 means no cap: {100, 40} at height 48 then gives a width of 120 and no
  // fault. The fields not named here, antialias and opencvCorners among them, keep BoxOutput's own
  // defaults.
  return {.rule = rule, .width = width, .height = height, .maxWidth = maxWidth, .scale = scale};
}

TEST(BoxSizeRules, EachRuleAndItsRounding) {
  using R = BoxSizeRule;
  // The side that follows is its own length x asked side / other own side, rounded, then raised to
  // at least 1: {1, 100} at height 32 gives 0.32, which rounds to 0 and becomes 1. A cap cuts the
  // width alone: {1000, 40} at height 48 would be 1200 wide and becomes 320, with the height still
  // 48.
  const struct {
    const char* why;
    BoxSize own;
    BoxOutput output;
    std::int64_t width, height;
  } cases[] = {
      {"own size", {100, 40}, {}, 100, 40},
      {"exact, aspect not kept", {100, 40}, Sized(R::Exact, 7, 300), 7, 300},
      {"height: width follows", {100, 40}, Sized(R::Height, 0, 48), 120, 48},
      {"height: 10 x 48 / 32 = 15 exactly", {10, 32}, Sized(R::Height, 0, 48), 15, 48},
      {"height: 5 x 3 / 2 = 7.5 rounds away from zero", {5, 2}, Sized(R::Height, 0, 3), 8, 3},
      {"height: 7 x 3 / 2 = 10.5 rounds up", {7, 2}, Sized(R::Height, 0, 3), 11, 3},
      {"height: 1.49 rounds down", {149, 100}, Sized(R::Height, 0, 1), 1, 1},
      {"height: at least 1", {1, 100}, Sized(R::Height, 0, 32), 1, 32},
      {"height under the cap", {100, 40}, Sized(R::Height, 0, 48, 1, 200), 120, 48},
      {"height over the cap is squeezed", {1000, 40}, Sized(R::Height, 0, 48, 1, 320), 320, 48},
      {"height at the cap", {320, 48}, Sized(R::Height, 0, 48, 1, 320), 320, 48},
      {"width: height follows", {100, 40}, Sized(R::Width, 25, 0), 25, 10},
      {"width: 2.5 rounds up", {2, 1}, Sized(R::Width, 5, 0), 5, 3},
      {"width: at least 1", {100, 1}, Sized(R::Width, 10, 0), 10, 1},
      {"scale", {100, 40}, Sized(R::Scale, 0, 0, 0.25), 25, 10},
      {"scale: 0.5 x 5 = 2.5 rounds up", {5, 3}, Sized(R::Scale, 0, 0, 0.5), 3, 2},
      {"scale: at least 1 each way", {100, 2}, Sized(R::Scale, 0, 0, 0.01), 1, 1},
      {"scale up", {10, 4}, Sized(R::Scale, 0, 0, 2.5), 25, 10},
  };
  for (const auto& c : cases) {
    const BoxSize size = SizedOutput(c.own, c.output);
    EXPECT_EQ(size.width, c.width) << c.why;
    EXPECT_EQ(size.height, c.height) << c.why;
    EXPECT_FALSE(BoxOutputFault(c.output)) << c.why;
  }
}

// The options are judged before any box is known, so one side alone can be over the limit: a
// height of 100,000,001 is too much even for a block 1 wide. Which fault is named first matters
// too: the width rule with width 0 and a cap of 10 must report the cap, not the width.
TEST(BoxSizeRules, SizesNoBoxCanTakeAreNamed) {
  using R = BoxSizeRule;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    BoxOutput output;
    std::string words;
  } cases[] = {
      {Sized(R::Exact, 0, 5), "the width must be a whole number of pixels from 1 up"},
      {Sized(R::Exact, 5, -1), "the height must be a whole number of pixels from 1 up"},
      {Sized(R::Exact, 20'000, 20'000), "20000 x 20000 is over the block limit of 100 megasamples"},
      {Sized(R::Height, 0, 0), "the height must be a whole number of pixels from 1 up"},
      {Sized(R::Height, 0, 100'000'001), "the height is over the block limit of 100 megasamples"},
      {Sized(R::Height, 0, 32, 1, -3),
       "the maximum width must be a whole number of pixels from 1 up"},
      {Sized(R::Width, -2, 0), "the width must be a whole number of pixels from 1 up"},
      {Sized(R::Width, 0, 0, 1, 10), "a maximum width goes with a height only"},
      {Sized(R::Scale, 0, 0, 0), "the scale must be a number above 0"},
      {Sized(R::Scale, 0, 0, -1), "the scale must be a number above 0"},
      {Sized(R::Scale, 0, 0, nan), "the scale must be a number above 0"},
      {Sized(R::Scale, 0, 0, INFINITY), "the scale must be a number above 0"},
      {Sized(R::Scale, 0, 0, 1e9), "the scale is over the block limit of 100 megasamples"},
  };
  for (const auto& c : cases) EXPECT_EQ(BoxOutputFault(c.output).value_or("none"), c.words);
  // A scale any box can take may still give one box too many samples.
  const BoxCorners big{{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}};
  // The 1000 x 1000 box at scale 11 makes 121 megasamples, which can be known only with the
  // corners; the message gives the scaled size.
  EXPECT_EQ(BoxFault(big, BoxWarp::Affine, 0, Sized(R::Scale, 0, 0, 11)).value_or("none"),
            "box of 11000 x 11000 samples is over the limit of 100 megasamples");
}

// (u, v) counts from the box's p0, with margins left out. When g and h are 0 the divisor is 1 and
// the map is plain affine.
BoxPoint Mapped(const BoxMap& m, double u, double v) {
  const double z = m.g * u + m.h * v + 1;
  return {(m.a * u + m.b * v + m.c) / z, (m.d * u + m.e * v + m.f) / z};
}

TEST(BoxSizeRules, TheScaledMapTakesTheOutputsCornersToTheBoxs) {
  const BoxCorners quad{{{10, 12}, {90, 20}, {85, 60}, {14, 50}}};
  for (const BoxWarp warp : {BoxWarp::Affine, BoxWarp::Perspective}) {
    const BoxMap m = BoxMapOf(quad, warp, 3, Sized(BoxSizeRule::Exact, 17, 9));
    ASSERT_EQ(m.OutputWidth(), 17 + 6);
    ASSERT_EQ(m.OutputHeight(), 9 + 6);
    // Three corners, p0, p1 and p3, fix an affine map, and this quad is no parallelogram: p1 + p3
    // - p0 is (94, 58), not p2 at (85, 60). So corner 2 is checked for the perspective map only.
    const int last = warp == BoxWarp::Affine ? 3 : 4;
    const double uv[4][2] = {{0, 0}, {17, 0}, {17, 9}, {0, 9}};
    for (int k = 0; k < 4; ++k) {
      if (k == 2 && last == 3) continue;
      const BoxPoint got = Mapped(m, uv[k][0], uv[k][1]);
      EXPECT_NEAR(got.x, quad[k].x, 1e-9) << k;
      EXPECT_NEAR(got.y, quad[k].y, 1e-9) << k;
    }
  }
}

TEST(BoxSizeRules, AntialiasSamplesFollowTheStretch) {
  const struct {
    const char* why;
    double width, height;  // of an upright box
    BoxOutput output;
    int samplesX, samplesY;
  } cases[] = {
      {"shrunk four times", 1024, 1024, Sized(BoxSizeRule::Exact, 256, 256), 4, 4},
      {"3.33 takes 4", 100, 40, Sized(BoxSizeRule::Exact, 30, 40), 4, 1},
      {"2.005 is within 0.01 of 2", 401, 100, Sized(BoxSizeRule::Exact, 200, 100), 2, 1},
      {"2.02 is not", 404, 100, Sized(BoxSizeRule::Exact, 200, 100), 3, 1},
      {"enlarged takes one", 10, 10, Sized(BoxSizeRule::Scale, 0, 0, 3), 1, 1},
      {"at most 16", 1000, 1000, Sized(BoxSizeRule::Exact, 10, 500), 16, 2},
      {"own size", 50, 20, {}, 1, 1},
  };
  for (const auto& c : cases) {
    const BoxCorners box{
        {{3, 4}, {3 + c.width, 4}, {3 + c.width, 4 + c.height}, {3, 4 + c.height}}};
    for (const BoxWarp warp : {BoxWarp::Affine, BoxWarp::Perspective}) {
      BoxOutput on = c.output;
      on.antialias = true;
      const BoxMap m = BoxMapOf(box, warp, 0, on);
      EXPECT_EQ(m.samplesX, c.samplesX) << c.why;
      EXPECT_EQ(m.samplesY, c.samplesY) << c.why;
      const BoxMap off = BoxMapOf(box, warp, 0, c.output);
      EXPECT_EQ(off.samplesX * off.samplesY, 1) << c.why;
    }
  }
  // A perspective box: the largest stretch at its corners decides. The left
  // side is 40 high, the right 120, over an output 30 high: 4 at the right.
  const BoxCorners fan{{{0, 40}, {200, 0}, {200, 120}, {0, 80}}};
  BoxOutput exact = Sized(BoxSizeRule::Exact, 200, 30);
  exact.antialias = true;
  EXPECT_EQ(BoxMapOf(fan, BoxWarp::Perspective, 0, exact).samplesY, 4);
  // The affine map does not use p2, so the right side's 120 does not count: 40 / 30 = 1.33 takes
  // 2.
  EXPECT_EQ(BoxMapOf(fan, BoxWarp::Affine, 0, exact).samplesY, 2);  // |p3 - p0| = 40
}

TEST(BoxSizeRules, OpenCvCornersTruncateTheSizeAndCentrePixelsOnWholeNumbers) {
  const BoxCorners box{{{10, 20}, {30.9, 20}, {30.9, 27.99}, {10, 27.99}}};
  BoxOutput cv;
  cv.opencvCorners = true;
  const BoxSize size = BoxSizeOf(box, cv);
  EXPECT_EQ(size.width, 20);  // int(20.9)
  EXPECT_EQ(size.height, 7);  // int(7.99)
  EXPECT_EQ(BoxSizeOf(box).width, 21);
  for (const BoxWarp warp : {BoxWarp::Affine, BoxWarp::Perspective}) {
    const BoxMap m = BoxMapOf(box, warp, 0, cv);
    // Output pixel (i, j)'s centre is OpenCV's (i, j), mapped by its matrix
    // onto OpenCV's picture point, which is ours half a pixel on.
    for (const auto& [i, j] :
         {std::pair(0, 0), std::pair(20, 0), std::pair(0, 7), std::pair(5, 3)}) {
      // The step between pixels is the untruncated side over the truncated size, 20.9 / 20 across.
      // So i = 20, one past the last column, lands at 10 + 20.9 + 0.5 = 31.4, the box's right side
      // plus the half pixel.
      const BoxPoint got = Mapped(m, i + 0.5, j + 0.5);
      EXPECT_NEAR(got.x, 10 + i * 20.9 / 20 + 0.5, 1e-9) << i << ", " << j;
      EXPECT_NEAR(got.y, 20 + j * 7.99 / 7 + 0.5, 1e-9) << i << ", " << j;
    }
  }
}

}  // namespace
