// A box's output from a picture held as any strided array (strided_block.h):
// each output pixel's sample placed by the box's plain formula
// (geometry/box_sample.h) and taken by the nearest or a smooth rule
// (geometry/smooth_sample.h), so a uint8 RGB output is bit for bit the tool's
// box; an antialiased map's pixel is the mean of its sub-samples' stored
// values. Depends on geometry/ only.
#pragma once
#include <cstdint>

#include "geometry/box.h"
#include "geometry/interpolation.h"
#include "strided_block.h"

// Paints output rows firstRow .. lastRow into `out`, packed rows of
// map.OutputWidth() pixels of the picture's channels, plus one when
// `addAlpha` (full scale inside), starting with row firstRow; samples off the
// picture get `fill`, one sample per channel of the output. Safe from several
// threads at once.
void PaintStridedBox(const StridedPicture& picture, const BoxMap& map, Interpolation rule,
                     bool addAlpha, const void* fill, int firstRow, int lastRow, void* out);

// Whether each output sample falls on a W x H picture, row by row, one byte
// (0 or 1) a sample.
void BoxInsideMask(int W, int H, const BoxMap& map, std::uint8_t* out);
