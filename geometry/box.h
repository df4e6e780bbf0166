// A box: four corners on the picture and the rule that turns them into a
// straightened output and a map from it back onto the picture. The map's
// one home; the per-sample formula built on it is box_sample.h.
//
// Corners p0 .. p3 are the output's top-left, top-right, bottom-right and
// bottom-left, in picture pixels with y down: pixel (c, r) covers
// [c, c + 1) x [r, r + 1). The output is W x H, W and H the longer of each
// pair of opposite sides rounded (halves away from zero), at least 1, or the
// size the size options ask for (box_size.h), with `margin` more samples of
// context on every side. A shrinking map with antialiasing averages a grid of
// samples a pixel.
//
// Numbers: corners, side lengths and the matrix are doubles, formed once from
// the corners and never rounded to singles. The sample positions formed from
// them (box_sample.h) are stored singles, as the edge block's are. Depends on
// the standard library only.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "box_size.h"

struct BoxPoint {
  double x = 0;
  double y = 0;  // down
};

using BoxCorners = std::array<BoxPoint, 4>;

enum class BoxWarp {
  Affine,       // (0, 0) -> p0, (W, 0) -> p1, (0, H) -> p3; p2 is not used
  Perspective,  // the four output corners onto p0 .. p3
};

// The output size without margins, by the rule above and then the size
// options, in 64 bits: judged against the block limit before it is used as
// an int. INT64_MAX for a side whose length is not finite or does not fit.
BoxSize BoxSizeOf(const BoxCorners& corners, const BoxOutput& output = {});

// The map from output coordinates (u, v), origin at the box's top-left corner
// without margins, to picture coordinates: x = (a u + (b v + c)) / (g u + (h v
// + 1)), y likewise with d, e, f; g = h = 0 for the affine map. Margins extend
// it to u, v < 0 and beyond W, H.
struct BoxMap {
  double a = 1, b = 0, c = 0;
  double d = 0, e = 1, f = 0;
  double g = 0, h = 0;
  int width = 1;  // W and H, without margins
  int height = 1;
  int margin = 0;
  bool perspective = false;
  // Each output pixel is the mean of samplesX x samplesY samples at the
  // centres of as many equal parts of it (box_sample.h).
  int samplesX = 1;
  int samplesY = 1;

  int OutputWidth() const { return width + 2 * margin; }
  int OutputHeight() const { return height + 2 * margin; }
};

// Why the box cannot be cut, if it cannot, as the end of a one-line message:
// a corner that is not finite, sides that cross, zero area, corners that do
// not go clockwise from the top-left, an output over the block limit, or a
// perspective map whose horizon crosses the output (margins included).
// `output` is one BoxOutputFault passes.
std::optional<std::string> BoxFault(const BoxCorners& corners, BoxWarp warp, int margin,
                                    const BoxOutput& output = {});

// The map of a box BoxFault passes; margin >= 0. The output's axes scale the
// box's own map: pixel (i, j) still samples at its centre, mapped, and
// margins count in output pixels.
BoxMap BoxMapOf(const BoxCorners& corners, BoxWarp warp, int margin, const BoxOutput& output = {});

// The 3 x 3 matrix, row-major, from output coordinates with the origin at the
// output's top-left corner, margins included, to picture coordinates (divide
// by the third row's value).
std::array<double, 9> OutputToPicture(const BoxMap& map);
