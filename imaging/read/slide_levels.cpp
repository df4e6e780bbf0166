/*
 * Vets the sizes and resolution of a slide's pyramid and picks the level a block is read from. An
 * asked resolution or magnification is first turned into a pixel size counted in level 0's pixels,
 * the same unit as each level's downsample, so the two compare directly. The choice relies on
 * there being at least one level and on positive downsamples. It doesn't run the checks itself, so
 * a caller filling in levels from a file has to run them first.
 */
#include "slide_levels.h"

#include <charconv>
#include <cmath>

namespace {

// Within 1 %: a level this close to the asked pixel size is read as it stands.
constexpr double kLevelTolerance = 0.01;

// Gives the shortest digits that read back as the same double, whatever the locale, so 0.5 prints
// as 0.5 and not 0.500000.
std::string Number(double value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : "?";
}

}  // namespace

// Averaging evens out the rounding of reduced sizes: 1001 x 800 over 500 x 400 gives (2.002 + 2) /
// 2 = 2.001. Both sides of the level must be non-zero.
double MeasuredDownsample(std::int64_t width0, std::int64_t height0, std::int64_t width,
                          std::int64_t height) {
  return (static_cast<double>(width0) / static_cast<double>(width) +
          static_cast<double>(height0) / static_cast<double>(height)) /
         2;
}

// NaN fails both comparisons, so it is refused too.
bool SoundMpp(double mpp) { return mpp >= kLeastMpp && mpp <= kMostMpp; }

void CheckSlideLevels(const SlideLevels& slide) {
  const std::size_t count = slide.levels.size();
  if (count == 0) throw Exception("a pyramid of no levels");
  if (count > static_cast<std::size_t>(kMaxSlideLevels)) {
    throw Exception("a pyramid of " + std::to_string(count) + " levels (at most " +
                    std::to_string(kMaxSlideLevels) + " are read)");
  }
  const SlideLevel& first = slide.levels.front();
  for (std::size_t k = 0; k < count; ++k) {
    const SlideLevel& l = slide.levels[k];
    if (l.width <= 0 || l.height <= 0) {
      throw Exception("pyramid level " + std::to_string(k) + " has no pixels");
    }
    if (l.width > first.width || l.height > first.height) {
      throw Exception("pyramid level " + std::to_string(k) + " of " + std::to_string(l.width) +
                      " x " + std::to_string(l.height) + " pixels is larger than level 0's " +
                      std::to_string(first.width) + " x " + std::to_string(first.height));
    }
  }
  for (const std::optional<double>& mpp : {slide.mppX, slide.mppY}) {
    if (mpp && !SoundMpp(*mpp)) {
      throw Exception("the slide's " + Number(*mpp) + " microns per pixel is no resolution (" +
                      Number(kLeastMpp) + " to " + Number(kMostMpp) + " are)");
    }
  }
  // Negating the whole range test makes NaN fail it as well.
  if (slide.objectivePower && !(*slide.objectivePower > 0 && *slide.objectivePower <= 1e4)) {
    throw Exception("the slide's objective power " + Number(*slide.objectivePower) +
                    " is no magnification");
  }
}

std::optional<double> SlideMpp(const SlideLevels& slide) {
  if (slide.mppX && slide.mppY) return (*slide.mppX + *slide.mppY) / 2;
  if (slide.mppX) return slide.mppX;
  return slide.mppY;
}

std::string LevelRequestText(const LevelRequest& request) {
  if (request.level) return "--level " + std::to_string(*request.level);
  if (request.mpp) return "--mpp " + Number(*request.mpp);
  if (request.magnification) return "--magnification " + Number(*request.magnification);
  return "level 0";
}

LevelChoice ChooseLevel(const SlideLevels& slide, const LevelRequest& request) {
  const std::optional<double> mpp0 = SlideMpp(slide);
  const auto MppAt = [&](double downsample) -> std::optional<double> {
    if (!mpp0) return std::nullopt;
    return *mpp0 * downsample;
  };
  const int count = static_cast<int>(slide.levels.size());
  // A plain level request works without any known resolution; only the reported microns per pixel
  // stay empty then.
  if (!request.mpp && !request.magnification) {
    const int level = request.level.value_or(0);
    if (level < 0 || level >= count) {
      throw ELevelRequest("no level " + std::to_string(level) + " (the slide has levels 0 to " +
                          std::to_string(count - 1) + ")");
    }
    const double downsample = slide.levels[level].downsample;
    return LevelChoice{level, downsample, 1, MppAt(downsample)};
  }

  // The asked pixel size in level 0's pixels.
  double asked = 0;
  if (request.mpp) {
    if (!(*request.mpp > 0 && std::isfinite(*request.mpp))) {
      throw ELevelRequest("microns per pixel must be above 0");
    }
    if (!mpp0) {
      throw ELevelRequest("the slide does not say its microns per pixel");
    }
    // For example, 0.5 asked of a slide at 0.25 is 2 level-0 pixels.
    asked = *request.mpp / *mpp0;
  } else {
    if (!(*request.magnification > 0 && std::isfinite(*request.magnification))) {
      throw ELevelRequest("a magnification must be above 0");
    }
    if (!slide.objectivePower) {
      throw ELevelRequest("the slide does not say its scanner's objective power");
    }
    asked = *slide.objectivePower / *request.magnification;
  }

  // Starting at the tolerance, the nearest distance only shrinks, so a level further off than 1 %
  // never sets this and -1 means none was close enough.
  int near = -1;
  double nearest = kLevelTolerance;
  int finer = 0;  // the coarsest level whose pixels are no larger than asked
  for (int k = 0; k < count; ++k) {
    const double downsample = slide.levels[k].downsample;
    const double off = std::fabs(downsample - asked) / asked;
    if (off <= nearest) {
      near = k;
      nearest = off;
    }
    if (downsample <= asked && downsample >= slide.levels[finer].downsample) finer = k;
  }
  std::optional<double> outputMpp = MppAt(asked);
  // The asked value is passed on as given, not rebuilt from the quotient, which could round
  // differently.
  if (request.mpp) outputMpp = *request.mpp;
  if (near >= 0) {
    const double downsample = slide.levels[near].downsample;
    return LevelChoice{near, downsample, 1, MppAt(downsample)};
  }
  const double downsample = slide.levels[finer].downsample;
  // With downsamples 1, 4 and 16 and 8 asked, no level is near, level 1 is the finer one and the
  // scale is 4 / 8 = 0.5. Asking 0.5 stays at level 0 with scale 2, an enlargement.
  return LevelChoice{finer, downsample, downsample / asked, outputMpp};
}
