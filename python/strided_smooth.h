// Blocks of strided pictures by the smooth rules, and blocks that gain an
// alpha channel (a transparent fill on a picture without one): the sample
// positions and inside runs of the nearest painter, the taps and weighted
// sums of geometry/smooth_sample.h, and for 8-bit pixels the painter's smooth
// vector routines, so a uint8 RGB block is bit for bit the tool's. Depends on
// geometry/ only.
#pragma once
#include "geometry/interpolation.h"
#include "strided_block.h"

// Paints block rows firstRow .. lastRow of the (2N + 1) x (2N + 1) block into
// `out`, packed rows of pixels of the picture's channels, plus one when
// `addAlpha`: that channel is full scale (255, 65535 or 1.0) for inside
// samples. Samples off the picture get `fill`, one sample per channel of the
// block. Integer samples are rounded and clamped to their type's range;
// float32 ones are rounded to float32 alone. Safe from several threads. The
// smooth rules on 8-bit pixels of 3 or 4 samples side by side take the
// painter's vector paths (`path` as for PaintStridedBlock); every path gives
// the plain one's samples.
void PaintStridedSmooth(const StridedPicture& picture, const BlockPlace& place, Interpolation rule,
                        bool addAlpha, const void* fill, int firstRow, int lastRow, void* out,
                        StridedPath path = StridedPath::Automatic);
