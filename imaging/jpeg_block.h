// The block as a JPEG through libjpeg-turbo: baseline, the given quality, no
// chroma subsampling (4:4:4), since a block's hard red edges would bleed into
// the picture at half chroma resolution. Bands are painted on every processor
// while the compressor takes the rows in order.
#pragma once
#include <cstdio>

#include "block_rows.h"

inline constexpr int kDefaultJpegQuality = 90;

// quality 1 .. 100. Throws Exception(<cause>) when the library fails; a
// refused write leaves errno and the stream's error state.
void WriteJpegBlock(std::FILE* file, const BlockRows& block, int quality, int threads);
