// A pyramid's levels (one full-resolution picture and its reduced copies) and
// its resolution, as any reader that finds them fills them in: a TIFF's pages
// or SubIFDs (tiff_levels.h), or another slide library's levels. Also the
// choice of the level a block is read from for an asked level, microns per
// pixel or magnification. Boxes and presses count in level 0's pixels; a level
// is read as it stands when its pixel size is within 1 % of the asked one.
// Depends on imaging's exception only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/exception.h"

struct SlideLevel {
  std::int64_t width = 0;
  std::int64_t height = 0;
  // Level 0's size over this level's, measured from the sizes
  // (MeasuredDownsample), whatever the level's own tags say.
  double downsample = 1;
  // The size of the pieces the level is stored in: a tile, or a strip (the
  // level's width by its rows).
  int tileWidth = 0;
  int tileHeight = 0;
};

struct SlideLevels {
  // Full resolution first, then ever smaller.
  std::vector<SlideLevel> levels;
  // Level 0's microns per pixel across and down, when the file says.
  std::optional<double> mppX;
  std::optional<double> mppY;
  // The scanner's objective power (20 for a 20x scan), when the file says.
  std::optional<double> objectivePower;
};

// The most levels a pyramid may have: far more than halving a side of 2^24
// pixels ever makes, so a file declaring thousands is refused, not walked.
inline constexpr int kMaxSlideLevels = 64;
// Microns per pixel taken as a resolution: from a nanometre to a kilometre.
inline constexpr double kLeastMpp = 1e-3;
inline constexpr double kMostMpp = 1e9;

// The mean of the two sides' ratios, level 0's over the level's.
double MeasuredDownsample(std::int64_t width0, std::int64_t height0, std::int64_t width,
                          std::int64_t height);

// Whether `mpp` is a resolution a pyramid may have (kLeastMpp .. kMostMpp).
bool SoundMpp(double mpp);

// Throws Exception, in one line, for levels no pyramid has: none, more than
// kMaxSlideLevels, a level of no pixels, a level with a side larger than
// level 0's, or microns per pixel outside kLeastMpp .. kMostMpp.
void CheckSlideLevels(const SlideLevels& slide);

// Level 0's microns per pixel as one number: the mean of across and down.
std::optional<double> SlideMpp(const SlideLevels& slide);

// What a block is asked to be read at: a level, microns per pixel or a
// magnification; none of them is level 0.
struct LevelRequest {
  std::optional<int> level;
  std::optional<double> mpp;
  std::optional<double> magnification;

  bool Given() const { return level || mpp || magnification; }
};

// Where a block is read: the level, its downsample, the scale from the
// level's pixels to the output's (1 when the level is read as it stands) and
// the output's microns per pixel, when known.
struct LevelChoice {
  int level = 0;
  double downsample = 1;
  double scale = 1;
  std::optional<double> mpp;

  bool Resampled() const { return scale != 1; }
};

// A request the slide cannot answer: a level it lacks, a resolution it does
// not know, a value that is not one. The message is one line, for the caller
// to put behind the request as its user gave it.
class ELevelRequest : public Exception {
 public:
  using Exception::Exception;
};

// The level a request reads: the asked level; else, for an asked pixel size
// (mpp, or the objective power over the magnification in level-0 pixels),
// the level within 1 % of it if one is (the nearest, when several are), else
// the coarsest whose pixels are no larger than asked, resampled by
// scale = level's pixel size / asked pixel size (level 0 when every level is
// coarser). Throws ELevelRequest.
LevelChoice ChooseLevel(const SlideLevels& slide, const LevelRequest& request);

// The request in words for messages: "--mpp 0.5" and the like.
std::string LevelRequestText(const LevelRequest& request);
