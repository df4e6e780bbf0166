// The edge block at a scale: output pixel (i, j) samples at the point of the
// unscaled block ((i + 0.5) / S - 0.5, (j + 0.5) / S - 0.5), in the block's
// pixel coordinates, the whole (2N + 1)-sample neighbourhood round(S (2N + 1))
// samples on a side. Written as a box's affine map, so the box painter and
// its antialiasing paint it. Depends on box.h and block_sample.h.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "block_sample.h"
#include "box.h"

// round(scale side), halves away from zero, at least 1; INT64_MAX when it
// does not fit.
std::int64_t ScaledBlockSide(std::int64_t side, double scale);

// Why the scaled block of an unscaled side cannot be made (over the block
// limit), as the end of a one-line message.
std::optional<std::string> ScaledBlockFault(std::int64_t side, double scale);

// The map of the block about (centreX, centreY) (y up, as the block takes
// it) turned by `turn`, with half-size N, on a picture H high, at `scale`;
// with `antialias`, the samples its shrinking asks for.
BoxMap ScaledBlockMap(BlockTurn turn, float centreX, float centreY, int N, int H, double scale,
                      bool antialias);
