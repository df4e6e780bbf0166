// The level=, mpp= and magnification= of the file functions: the picture
// opened at the pyramid level they choose (imaging/read/slide_levels.h), the
// edges' presses and the boxes' corners, given in level 0's pixels, brought
// onto it, and the fields a record of it gains.
#pragma once
#include <memory>
#include <optional>

#include <pybind11/pybind11.h>

#include "box_args.h"
#include "geometry/box.h"
#include "geometry/rotation.h"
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

  double Downsample() const { return choice ? choice->downsample : 1; }
  // Whether the level is read between resolutions, resampled by its scale.
  bool Resampled() const { return choice && choice->Resampled(); }
  Presses OnLevel(const Presses& presses) const;
  BoxCorners OnLevel(const BoxCorners& corners) const;
  // A box's map on the level read: its corners brought onto it and, when
  // resampled, its output scaled and antialiased. ValueFault with the box
  // rule's words for one that cannot be cut.
  BoxMap PlaceBox(const BoxCorners& corners, const BoxArgs& args) const;
  // When resampled, the edge block of `r` (on a level H high) at the scale,
  // through its box map, antialiased; ValueFault for one over the limit.
  std::optional<BoxMap> ScaledEdge(const Rotation& r, int H) const;
  // With a level asked for: "level", "downsample" and "mpp" (the output's,
  // None when the slide does not say).
  void AddFields(pybind11::dict& record) const;
  // A resampled edge block's "scale", "size" and, antialiased, "samples", as
  // swivlet-rotate --info gives them.
  static void AddScaledFields(pybind11::dict& record, const BoxMap& map, double scale);
};

// The request the keywords make (None: not given); ValueFault for more than
// one of them.
LevelRequest ReadLevelRequest(std::optional<int> level, std::optional<double> mpp,
                              std::optional<double> magnification);

// swivlet.Slide's view of a picture: {"levels": [{"size": (w, h),
// "downsample": d, "tile": (tw, th)}, ...], "mpp": (x, y) or None,
// "objective_power": p or None}, as swivlet-rotate --slide-info prints it.
pybind11::dict SlideLevelsOf(pybind11::handle source);

// Opens the source (its page as set), or the level the request asks for;
// ValueFault, naming the picture, for a level it cannot give.
SourceLevel OpenSourceLevel(const PictureSource& source, const PictureLimits& limits,
                            const LevelRequest& request, bool applyOrientation);
