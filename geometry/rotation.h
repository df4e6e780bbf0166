// What "rotate" derives from the picked edge: the centre of the square on it,
// the half-size N of the block and the edge's direction in degrees.
#pragma once
#include <cstdint>

#include "float_point.h"

// The largest block anything keeps in memory or writes: 100 megasamples.
inline constexpr std::int64_t kMaxBlockSamples = 100'000'000;

struct Rotation {
  FloatPoint centre;
  float dx = 0.0f;  // first minus second, stored as singles
  float dy = 0.0f;
  // The edge length, truncated toward zero; held at INT_MAX when the length
  // does not fit, which only `side` then tells.
  int N = 0;
  // 2N + 1 from the untruncated length, in 64 bits: exact for any two points
  // from 32-bit presses (a length below 2^33), so the block can be judged
  // before N is used. INT64_MAX for a length that is not finite.
  std::int64_t side = 1;
  float angle = 0;  // direction from second to first, degrees, y up
};

// Coinciding points report the atan2 domain error and give a NaN angle.
Rotation RotationFromEdge(FloatPoint first, FloatPoint second, float radToDegFactor);

// Whether a block of side x side samples stays within kMaxBlockSamples; the
// product is never formed, so no side overflows it.
constexpr bool BlockWithinLimit(std::int64_t side) {
  return side >= 1 && side <= kMaxBlockSamples / side;
}
