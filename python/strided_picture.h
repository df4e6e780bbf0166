// A picture held as any strided array of 8-bit, 16-bit or 32-bit samples with
// 1, 3 or 4 channels, and where a block lies on it: what every strided
// painter takes. Depends on geometry/ only.
#pragma once
#include <cstddef>

#include "geometry/block_sample.h"

struct StridedPicture {
  const std::byte* data = nullptr;
  int width = 0;
  int height = 0;
  int channels = 1;              // 1, 3 or 4
  int sampleBytes = 1;           // 1, 2 or 4
  std::ptrdiff_t rowStride = 0;  // in bytes, any sign
  std::ptrdiff_t columnStride = 0;
  std::ptrdiff_t channelStride = 0;
};

// Where the block lies: its turn, centre (y up) and half-size.
struct BlockPlace {
  BlockTurn turn;
  float centreX = 0.0f;
  float centreY = 0.0f;
  int N = 0;
};
