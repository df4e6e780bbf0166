/*
 * Checks that a strided picture suits the span routines, then flattens it and the block's placing
 * into one Rgb8SpanJob. Byte offsets are worked out in ptrdiff_t and narrowed to 32 bits only
 * after the range tests, so a refused picture leaves the job untouched. The fill and Rgb8PixelWord
 * share one layout: sample k in bits 8k and up.
 */
#include "rgb8_span_job.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Each step is rounded before it meets its stride, so the result is a whole number of pixels: s =
// 0.6, c = 0.8 with strides 3 and 300 give 5 * 3 + 6 * 300 = 1815.
std::ptrdiff_t StridedReadAhead(const BlockPlace& b, const StridedPicture& p) {
  return std::lround(8.0 * b.turn.s) * p.columnStride + std::lround(8.0 * b.turn.c) * p.rowStride;
}

bool FillRgb8SpanJob(const StridedPicture& p, const BlockPlace& b, const std::uint8_t* fill,
                     int fillSamples, Rgb8SpanJob& job) {
  using Limits = std::numeric_limits<std::int32_t>;
  constexpr int exactInSingle = 1 << 24;
  if (p.width > exactInSingle || p.height > exactInSingle) return false;
  const auto in32Bits = [](std::ptrdiff_t v) { return v >= Limits::min() && v <= Limits::max(); };
  const std::ptrdiff_t rowsSpan = (p.height - 1) * p.rowStride;
  const std::ptrdiff_t columnsSpan = (p.width - 1) * p.columnStride;
  // The offsets from pixel (0, 0) of the array's lowest byte and of its
  // highest (the last sample of the pixel that lies last).
  const std::ptrdiff_t none = 0;
  const std::ptrdiff_t lowest = std::min(rowsSpan, none) + std::min(columnsSpan, none);
  // Strides may be negative: three rows at -100 put the lowest byte at -200 and add nothing here.
  const std::ptrdiff_t highest =
      std::max(rowsSpan, none) + std::max(columnsSpan, none) + p.channels - 1;
  if (!in32Bits(p.rowStride) || !in32Bits(p.columnStride) || !in32Bits(lowest) ||
      !in32Bits(highest)) {
    return false;
  }
  const std::ptrdiff_t readAhead = StridedReadAhead(b, p);
  job.data = reinterpret_cast<const std::uint8_t*>(p.data);
  job.rowStride = static_cast<std::int32_t>(p.rowStride);
  job.columnStride = static_cast<std::int32_t>(p.columnStride);
  job.W = p.width;
  job.H = p.height;
  job.c = b.turn.c;
  job.s = b.turn.s;
  job.centreX = b.centreX;
  job.centreY = b.centreY;
  // Every byte between the array's lowest and highest lies in its buffer.
  job.lastWideRead = static_cast<std::int32_t>(highest - 3);
  job.fill = 0;
  for (int k = 0; k < fillSamples; ++k) job.fill |= static_cast<std::uint32_t>(fill[k]) << 8 * k;
  // An offset too large for 32 bits becomes 0 instead of a refusal, since it changes no sample.
  job.readAhead = in32Bits(readAhead) ? static_cast<std::int32_t>(readAhead) : 0;
  job.channels = p.channels;
  return true;
}

std::uint32_t Rgb8PixelWord(const Rgb8SpanJob& job, std::int32_t offset) {
  std::uint32_t word = 0;
  for (int c = 0; c < job.channels; ++c) {
    word |= static_cast<std::uint32_t>(job.data[offset + c]) << 8 * c;
  }
  return word;
}
