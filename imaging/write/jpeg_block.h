// The block as a JPEG through libjpeg-turbo: baseline, the given quality, no
// chroma subsampling (4:4:4), since a block's hard red edges would bleed into
// the picture at half chroma resolution. Bands are painted on every processor
// while the compressor takes the rows in order.
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>

#include "block_rows.h"

inline constexpr int kDefaultJpegQuality = 90;

// quality 1 .. 100. Throws Exception(<cause>) when the library fails; a
// refused write leaves errno and the stream's error state.
// With a profile, APP2 ICC_PROFILE chunks hold it.
void WriteJpegBlock(std::FILE* file, const BlockRows& block, int quality, int threads,
                    std::span<const std::uint8_t> iccProfile = {});
