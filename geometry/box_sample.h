// One sample of a box's output: where output pixel (column i, row j) lands on
// the picture through the box's map, with its coordinates stored as singles,
// and whether it lands on the picture. This is the plain formula every box
// painting path must agree with bit for bit. Depends on box.h and
// block_sample.h only.
//
// The sample is taken at the pixel's centre, (u, v) = (i - margin + 0.5,
// j - margin + 0.5), exact in double. Each of x, y (and the perspective
// denominator z) is formed as p u + (q v + r), the row's term q v + r first,
// so that a painter may form the row's terms once a row without changing a
// bit; x / z and y / z are then rounded once, to singles.
//
// An antialiased output pixel is the mean of map.samplesX x samplesY such
// samples, sub-sample (p, q) at (u, v) = (i - margin + (p + 0.5) / samplesX,
// j - margin + (q + 0.5) / samplesY): the integer part and the offset added
// once, in double. Its word is the mean of the samples' words, each byte on
// its own, (sum + n / 2) / n with n = samplesX samplesY; a sample off the
// picture counts with the fill's word. One sample (the default) is the
// pixel's centre, offset 0.5, and its own word.
#pragma once
#include <cstdint>

#include "block_sample.h"
#include "box.h"

// The parts of one output row's samples that do not change along it.
struct BoxRowTerms {
  double x = 0, y = 0, z = 1;
};

// Sub-sample k of `count` along an axis: the centre of the k-th of `count`
// equal parts of a pixel.
inline double BoxSubOffset(int k, int count) { return (static_cast<double>(k) + 0.5) / count; }

inline BoxRowTerms BoxRowTermsAt(const BoxMap& map, int j, double offset = 0.5) {
  const double v = static_cast<double>(j - map.margin) + offset;
  return {map.b * v + map.c, map.e * v + map.f, map.h * v + 1.0};
}

// The sample at column u of a row, on a W x H picture.
inline SamplePosition BoxSampleFrom(const BoxMap& map, double u, const BoxRowTerms& row, int W,
                                    int H) {
  const double x = map.a * u + row.x;
  const double y = map.d * u + row.y;
  SamplePosition p;
  if (map.perspective) {
    const double z = map.g * u + row.z;
    p.sx = static_cast<float>(x / z);
    p.sy = static_cast<float>(y / z);
  } else {
    p.sx = static_cast<float>(x);
    p.sy = static_cast<float>(y);
  }
  // Each stored single against the exact bound; a NaN fails every comparison.
  p.inside = p.sx >= 0.0f && static_cast<double>(p.sx) < W && p.sy >= 0.0f &&
             static_cast<double>(p.sy) < H;
  return p;
}

inline double BoxColumnU(const BoxMap& map, int i, double offset = 0.5) {
  return static_cast<double>(i - map.margin) + offset;
}

// Words summed a byte at a time, two bytes in each half: 16 x 16 samples of
// 255 stay below 2^16.
struct BoxWordSum {
  std::uint32_t evenBytes = 0;  // bytes 0 and 2
  std::uint32_t oddBytes = 0;   // bytes 1 and 3

  void Add(std::uint32_t word) {
    evenBytes += word & 0x00FF00FFu;
    oddBytes += (word >> 8) & 0x00FF00FFu;
  }

  // The mean of n words, halves up.
  std::uint32_t Mean(std::uint32_t n) const {
    const std::uint32_t half = n / 2;
    const auto byte = [&](std::uint32_t sums, int shift) {
      return (((sums >> shift) & 0xFFFFu) + half) / n;
    };
    return byte(evenBytes, 0) | byte(oddBytes, 0) << 8 | byte(evenBytes, 16) << 16 |
           byte(oddBytes, 16) << 24;
  }
};

inline SamplePosition BoxSampleAt(const BoxMap& map, int i, int j, int W, int H) {
  return BoxSampleFrom(map, BoxColumnU(map, i), BoxRowTermsAt(map, j), W, H);
}
