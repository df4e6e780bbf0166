// Spans of block rows from pictures of 8-bit RGB (or RGBA) pixels whose
// samples lie side by side (any row and column strides): each pixel is read
// with one 4-byte load, a fourth byte beyond RGB dropped; the nearest rule's
// and, through geometry's smooth vector routines, the smooth rules'. Internal
// to the strided painters.
// Deliberately free of inline functions and library headers: the vector
// routines' files are compiled for wider instruction sets, and an inline
// function instantiated there could be picked by the linker for callers on a
// processor without them.
#pragma once
#include <cstdint>

#include "geometry/interpolation.h"

struct Rgb8SpanJob {
  const std::uint8_t* data = nullptr;  // the pixel at column 0, row 0
  std::int32_t rowStride = 0;          // in bytes, any sign
  std::int32_t columnStride = 0;
  int W = 0;
  int H = 0;
  float c = 0.0f;  // cosine and sine of the angle, stored singles
  float s = 0.0f;
  float centreX = 0.0f;
  float centreY = 0.0f;
  // The largest pixel offset whose 4-byte load stays within the array's
  // bytes; a pixel beyond it (the last in memory) is read byte by byte.
  std::int32_t lastWideRead = 0;
  // The outside samples, one byte a sample of the block, lowest first.
  std::uint32_t fill = 0;
  // The offset from a sample's pixel to the same sample's some rows further
  // down, read ahead since turned rows defeat the processor's own fetching.
  // Changes no sample.
  std::int32_t readAhead = 0;

  // For the smooth rules: the picture's samples a pixel (3 or 4, all
  // smoothed), whether the block adds an opaque alpha sample to RGB, and the
  // rule.
  int channels = 3;
  bool addAlpha = false;
  Interpolation rule = Interpolation::Bilinear;
};

// Paints the samples j = jFirst .. jLast (jFirst <= jLast) of block row i into
// out[0 .. 3 (jLast - jFirst) + 2]. Need W, H <= 2^24 and every pixel offset
// (and that plus 3) in 32 bits, and a processor with AVX2, respectively
// AVX-512F and AVX-512BW.
void PaintRgb8SpanAvx2(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out);
void PaintRgb8SpanAvx512(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out);
// The plain formula, one sample at a time: the vector routines' leftovers.
void PaintRgb8SpanPlain(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out);

// The same by job.rule, a smooth one, into out[0 .. k (jLast - jFirst + 1) - 1]
// with k = channels (+ 1 with addAlpha) bytes a sample: the smooth vector
// routines of geometry/block/ on the picture read through its strides.
void PaintRgb8SmoothAvx2(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out);
void PaintRgb8SmoothAvx512(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out);
// The pixel at byte `offset` as a word, its samples read one by one: for the
// array's last pixel in memory, where a 4-byte load would run past it.
std::uint32_t Rgb8PixelWord(const Rgb8SpanJob& job, std::int32_t offset);
// The plain smooth formula (geometry/smooth_sample.h), one sample at a time.
void PaintRgb8SmoothPlain(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out);
