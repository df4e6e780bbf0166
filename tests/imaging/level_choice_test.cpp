// The level a block is read from for an asked level, microns per pixel or
// magnification: the 1 % rule, the coarsest level no coarser than asked, the
// scale of a resampled level, and the requests a slide cannot answer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "imaging/read/slide_levels.h"

namespace {

// 1300 x 1000 at 0.25 microns per pixel, scanned at 20x, with libvips' halvings.
SlideLevels Pyramid() {
  SlideLevels slide;
  // The levels' own microns per pixel are 0.25 times their downsample: 0.25, 0.5, 1 and about 2.
  // The last is measured because 162 is not an exact eighth of 1300: 1300/162 is about 8.02, while
  // 1000/125 is 8.
  slide.levels = {{1300, 1000, 1, 256, 256},
                  {650, 500, 2, 256, 256},
                  {325, 250, 4, 256, 256},
                  {162, 125, MeasuredDownsample(1300, 1000, 162, 125), 256, 256}};
  slide.mppX = slide.mppY = 0.25;
  slide.objectivePower = 20;
  return slide;
}

LevelRequest AtLevel(int level) {
  LevelRequest r;
  r.level = level;
  return r;
}
LevelRequest AtMpp(double mpp) {
  LevelRequest r;
  r.mpp = mpp;
  return r;
}
LevelRequest AtMagnification(double power) {
  LevelRequest r;
  r.magnification = power;
  return r;
}

struct ChoiceCase {
  const char* what;
  LevelRequest request;
  int level;
  // The level's downsample divided by the asked one, so below 1 shrinks and above 1 enlarges. For
  // 0.75 microns per pixel the asked downsample is 0.75/0.25 = 3, and level 1 with 2 gives 2/3.
  double scale;               // 1: read as it stands
  // A level read as it stands keeps its own value, so asking for 0.504 yields 0.5; a resampled one
  // has exactly the value asked for.
  std::optional<double> mpp;  // the output's
};

TEST(LevelChoice, PicksTheLevelWithinOnePercentOrTheCoarserNoCoarserThanAsked) {
  const SlideLevels slide = Pyramid();
  const double ds3 = slide.levels[3].downsample;
  // A magnification turns into a downsample through the objective power: 3 asks for 20/3, about
  // 6.67, so level 2 with 4 is the coarsest that is fine enough, at scale 0.6.
  const ChoiceCase cases[] = {
      {"no request", {}, 0, 1, 0.25},
      {"a level", AtLevel(2), 2, 1, 1.0},
      {"level 0's mpp", AtMpp(0.25), 0, 1, 0.25},
      {"a level's mpp", AtMpp(0.5), 1, 1, 0.5},
      {"0.8 % finer than asked", AtMpp(0.504), 1, 1, 0.5},
      {"0.8 % coarser than asked, still read as it stands", AtMpp(0.496), 1, 1, 0.5},
      {"1.6 % off: the finer level resampled", AtMpp(0.508), 1, 2 / 2.032, 0.508},
      {"1.6 % coarser: the finer level resampled", AtMpp(0.492), 0, 1 / 1.968, 0.492},
      {"between levels", AtMpp(0.75), 1, 2.0 / 3, 0.75},
      {"finer than level 0: level 0 enlarged", AtMpp(0.1), 0, 2.5, 0.1},
      {"the last level by its measured downsample", AtMpp(0.25 * ds3 * 1.005), 3, 1, 0.25 * ds3},
      {"coarser than every level", AtMpp(10), 3, ds3 / 40, 10},
      {"a magnification a level has", AtMagnification(10), 1, 1, 0.5},
      {"a magnification above the scan's", AtMagnification(40), 0, 2, 0.125},
      {"a magnification between", AtMagnification(3), 2, 4 / (20.0 / 3), 0.25 * 20 / 3},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const LevelChoice choice = ChooseLevel(slide, c.request);
    EXPECT_EQ(choice.level, c.level);
    // This stays the stored level's own downsample even when the choice is resampled; the
    // resampling shows only in the scale.
    EXPECT_EQ(choice.downsample, slide.levels[c.level].downsample);
    EXPECT_NEAR(choice.scale, c.scale, 1e-12);
    EXPECT_EQ(choice.Resampled(), c.scale != 1);
    ASSERT_TRUE(choice.mpp.has_value());
    EXPECT_NEAR(*choice.mpp, *c.mpp, 1e-12);
  }
}

TEST(LevelChoice, OfSeveralLevelsWithinOnePercentTheNearestIsRead) {
  SlideLevels slide = Pyramid();
  // Levels 1 and 2 both lie within 1 % of either request. For 2.004 they are about 0.2 % and 0.5 %
  // off, for 2.010 the other way round, so taking always the finer or always the coarser would
  // fail one of the two.
  slide.levels = {
      {2000, 2000, 1, 256, 256}, {1000, 1000, 2, 256, 256}, {993, 993, 2.014, 256, 256}};
  EXPECT_EQ(ChooseLevel(slide, AtMpp(0.25 * 2.004)).level, 1);
  EXPECT_EQ(ChooseLevel(slide, AtMpp(0.25 * 2.010)).level, 2);
}

TEST(LevelChoice, RequestsTheSlideCannotAnswerAreRefusedInOneLine) {
  SlideLevels unknown = Pyramid();
  unknown.mppX.reset();
  unknown.mppY.reset();
  unknown.objectivePower.reset();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const SlideLevels slide;
    LevelRequest request;
    const char* words;
  } cases[] = {
      {Pyramid(), AtLevel(4), "no level 4 (the slide has levels 0 to 3)"},
      {Pyramid(), AtLevel(-1), "no level -1"},
      {unknown, AtMpp(0.5), "the slide does not say its microns per pixel"},
      {unknown, AtMagnification(10), "the slide does not say its scanner's objective power"},
      {Pyramid(), AtMpp(0), "microns per pixel must be above 0"},
      {Pyramid(), AtMpp(nan), "microns per pixel must be above 0"},
      {Pyramid(), AtMagnification(-5), "a magnification must be above 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    try {
      ChooseLevel(c.slide, c.request);
      // Reached only when nothing was thrown; it records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "not refused";
    } catch (const ELevelRequest& e) {
      const std::string message = e.Message();
      EXPECT_NE(message.find(c.words), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos);
    }
  }
  // Without a resolution a level is still read as asked.
  EXPECT_EQ(ChooseLevel(unknown, AtLevel(1)).level, 1);
  EXPECT_FALSE(ChooseLevel(unknown, AtLevel(1)).mpp.has_value());
}

}  // namespace
