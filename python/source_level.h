// The level=, mpp= and magnification= of the file functions: the picture
// opened at the pyramid level they choose (imaging/read/slide_levels.h), the
// edges' presses and the boxes' corners, given in level 0's pixels, brought
// onto it, and the fields a record of it gains.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include <pybind11/pybind11.h>

#include "box_args.h"
#include "geometry/box.h"
#include "geometry/box_size.h"
#include "imaging/read/picture_file.h"
#include "imaging/read/slide_levels.h"
#include "picture_source.h"
#include "press_edge.h"

struct SourceLevel {
  std::unique_ptr<PictureReader> stored;  // the level read
  // Level 0's shown size, in which presses and boxes count.
  int width0 = 0;
  int height0 = 0;
  std::optional<LevelChoice> choice;  // with a level asked for
  int levelWidth = 0;                 // the level's shown size
  int levelHeight = 0;

  double Downsample() const { return choice ? choice->downsample : 1; }
  // Whether the level is read between resolutions, resampled by its scale.
  bool Resampled() const { return choice && choice->Resampled(); }
  Presses OnLevel(const Presses& presses) const;
  BoxCorners OnLevel(const BoxCorners& corners) const;
  // A box's or edge block's output (the size keywords') on the level read:
  // a level between resolutions scaled by its scale (times scale='s),
  // antialiased as scale= antialiases; an output of a given size keeps it.
  BoxOutput Output(const BoxOutput& given) const;
  // With a level asked for: "level", "level_size" ((width, height) shown,
  // in which points, centre and corners count), "downsample" and "mpp" (the
  // output's, None when the slide does not say).
  void AddFields(pybind11::dict& record) const;
};

// The request the keywords make (None: not given); ValueFault for more than
// one of them.
LevelRequest ReadLevelRequest(std::optional<int> level, std::optional<double> mpp,
                              std::optional<double> magnification);

// swivlet.Slide's view of a picture: {"levels": [{"size": (w, h),
// "downsample": d, "tile": (tw, th)}, ...], "mpp": (x, y) or None,
// "objective_power": p or None}, as swivlet-rotate --slide-info prints it.
pybind11::dict SlideLevelsOf(pybind11::handle source, const std::string& backend);

// Where read_blocks reads the picture at the request's level or resolution:
// {"size": level 0's shown (width, height), in which boxes count, "scale":
// the level's pixels to the output's (1 when the level is read as it
// stands), and AddFields's fields with a level asked for}. For callers that
// size boxes in level 0's pixels by the output's pixels (swivlet.torch).
pybind11::dict PictureLevelOf(pybind11::handle source, int page, const std::string& backend,
                              std::optional<int> level, std::optional<double> mpp,
                              std::optional<double> magnification, const std::string& orientation,
                              std::optional<double> maxMegapixels);

// Opens the source (its page as set), or the level the request asks for;
// ValueFault, naming the picture, for a level it cannot give.
SourceLevel OpenSourceLevel(const PictureSource& source, const PictureLimits& limits,
                            const LevelRequest& request, bool applyOrientation);
