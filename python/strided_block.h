// The straightened block of a picture held as any strided array of 8-bit,
// 16-bit or 32-bit samples with 1, 3 or 4 channels: every block pixel is the
// picture pixel the tool's painter takes for it (the same sample formula and
// inside runs), copied through the array's strides, so nothing of the picture
// is copied or converted first. 8-bit RGB pixels whose samples lie side by
// side, the common case, go through vector routines (rgb8_span.h). Depends on
// geometry/ only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "strided_picture.h"

// Which routine reads the picture; whatever is chosen, the samples are the
// same. The vector paths serve 8-bit RGB pictures whose three samples lie side
// by side (others, and pictures too large to index with 32-bit offsets, take
// the plain one); a path the processor lacks falls back to Automatic.
enum class StridedPath {
  Automatic,  // the widest the processor and the picture allow
  Plain,      // the sample formula, then a copy through the strides
  Avx2,
  Avx512,
};

// Whether this processor can run the path.
bool StridedPathAvailable(StridedPath path);
// The path itself, a path the processor lacks dropped and Automatic resolved.
StridedPath ResolvedStridedPath(StridedPath path);

// Paints block rows firstRow .. lastRow of the (2N + 1) x (2N + 1) block into
// `out`, rows of 2N + 1 pixels of `channels` samples each, packed, starting
// with row firstRow; samples off the picture get `fill` (one sample per
// channel, in the picture's sample type). Safe from several threads at once.
void PaintStridedBlock(const StridedPicture& picture, const BlockPlace& place, const void* fill,
                       int firstRow, int lastRow, void* out,
                       StridedPath path = StridedPath::Automatic);
