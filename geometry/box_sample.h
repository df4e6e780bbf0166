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
#pragma once
#include "block_sample.h"
#include "box.h"

// The parts of one output row's samples that do not change along it.
struct BoxRowTerms {
  double x = 0, y = 0, z = 1;
};

inline BoxRowTerms BoxRowTermsAt(const BoxMap& map, int j) {
  const double v = static_cast<double>(j - map.margin) + 0.5;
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

inline double BoxColumnU(const BoxMap& map, int i) {
  return static_cast<double>(i - map.margin) + 0.5;
}

inline SamplePosition BoxSampleAt(const BoxMap& map, int i, int j, int W, int H) {
  return BoxSampleFrom(map, BoxColumnU(map, i), BoxRowTermsAt(map, j), W, H);
}
