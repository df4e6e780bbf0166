// The block that "rotate" painted last, kept so that it can be saved or
// copied whole, beyond what the window shows. What is kept is the rotation and
// the presses; the block is painted again from the same picture, with the same
// painter, when it is asked for. The picture never changes while a block is
// kept (opening another picture forgets it), so this is the very block.
#pragma once
#include <optional>
#include <string>

#include "geometry/box.h"
#include "geometry/float_point.h"
#include "geometry/raster_surface.h"
#include "geometry/rotation.h"

struct KeptBlock {
  FloatPoint first;
  FloatPoint second;
  Rotation rotation;
  int pictureHeight = 0;
  // Above 0: the rectangle that deep on the edge was painted, by `box`.
  double depth = 0;
  std::optional<BoxMap> box;

  // Over kMaxBlockSamples: too large to keep in memory or to write. Judged on
  // the rotation's side, which is exact where N is held at INT_MAX (a box is
  // kept only when it can be cut).
  bool TooLarge() const { return !box && !BlockWithinLimit(rotation.side); }
};

// The whole (2N + 1)^2 block (or the box's output) on an in-memory surface, painted on every
// processor; the same pixels as on one thread. Not for a block TooLarge().
RasterSurface PaintKeptBlock(const KeptBlock& kept, SampledPicture& picture);

// What to tell the user when there is no block to give: nothing kept yet, or
// one too large; nullopt when the block can be had.
std::optional<std::string> WhyNoBlock(const std::optional<KeptBlock>& kept);
