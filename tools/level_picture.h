// The picture a run reads when it asks for a pyramid's level (--level, --mpp,
// --magnification): the level chosen from the file's levels, opened, with the
// presses counted in level 0's pixels brought onto it; and what
// --slide-info prints of the levels.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "geometry/box.h"
#include "geometry/float_point.h"
#include "imaging/read/oriented_reader.h"
#include "imaging/read/picture_file.h"
#include "imaging/read/slide_levels.h"
#include "rotate_options.h"

struct LevelPicture {
  std::unique_ptr<PictureReader> stored;  // the level read
  std::unique_ptr<OrientedReader> reader;
  // Level 0's shown size, in which presses and boxes count.
  int width0 = 0;
  int height0 = 0;
  // With a level asked for; absent, the picture as --page gives it.
  std::optional<LevelChoice> choice;

  double Downsample() const { return choice ? choice->downsample : 1; }
  // The box's output (options.Output()) on the level read: a level between
  // resolutions is scaled by its scale (times --scale's), antialiased
  // unless --antialias off says otherwise; an output of a given size keeps it.
  BoxOutput Output(const RotateOptions& options) const;
  // A press on level 0 as a point on the level read (y up).
  FloatPoint Point(int X, int Y) const;
  // A box's corners on level 0 (y down) on the level read.
  BoxCorners Corners(const BoxCorners& corners) const;
  // "orientation", "picture" (level 0's size) and "page", then with a level
  // asked for "level", "downsample" and "mpp" (the output's, null when the
  // slide does not say).
  std::string Members(int page) const;
};

// Opens the picture, or the level the options ask for. Throws Failure naming
// the picture, and UsageError for a level the picture cannot give.
LevelPicture OpenLevelPicture(const RotateOptions& options);
// Throws UsageError when the level is read between resolutions, which `run`
// (an --edges batch) does not resample.
void RefuseResampling(const LevelPicture& picture, const RotateOptions& options, const char* run);

// --slide-info: the levels (full resolution first) and the resolution, as
// one line of JSON.
std::string SlideInfoJson(const SlideLevels& slide);
