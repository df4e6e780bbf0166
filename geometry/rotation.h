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
  int N = 0;        // the edge length, truncated toward zero
  float angle = 0;  // direction from second to first, degrees, y up
};

// Coinciding points report the atan2 domain error and give a NaN angle.
Rotation RotationFromEdge(FloatPoint first, FloatPoint second, float radToDegFactor);
