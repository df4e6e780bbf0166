// The block as a WebP through libwebp: lossless unless a quality is given,
// lossy at that quality otherwise; an RGB ICC profile goes into an ICCP
// chunk (libwebp's muxer). libwebp encodes a picture held whole, so the block
// is painted on every processor into one RGB buffer first. WebP holds at
// most 16383 pixels a side.
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>

#include "block_rows.h"

inline constexpr int kMaxWebpSide = 16383;

// quality 0: lossless; 1 .. 100: lossy. Throws Exception(<cause>) when the
// block is too large or the library fails; a refused write leaves errno
// and the stream's error state.
void WriteWebpBlock(std::FILE* file, const BlockRows& block, int quality, int threads,
                    std::span<const std::uint8_t> iccProfile = {});
