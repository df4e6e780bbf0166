// The two smooth sampling rules as plainly as they can be stated, in double
// precision, for the tests to hold the painter and the module against: every
// tap of the two-dimensional kernel summed at once, the kernel written out
// piece by piece, nothing shared with the painter's own formula.
#pragma once
#include <algorithm>
#include <cmath>

#include "geometry/interpolation.h"

namespace reference {

// Keys' cubic kernel with a = -0.5, at distance d.
inline double Keys(double d) {
  const double t = std::fabs(d);
  if (t <= 1.0) return 1.5 * t * t * t - 2.5 * t * t + 1.0;
  if (t < 2.0) return -0.5 * t * t * t + 2.5 * t * t - 4.0 * t + 2.0;
  return 0.0;
}

inline double Tent(double d) { return std::max(0.0, 1.0 - std::fabs(d)); }

// The rule's value of one channel at stored position (sx, sy) of a W x H
// picture whose channel value at (x, y) is value(x, y): the exact double sum,
// before any rounding.
// The same at a position in double precision, as a reference map gives it.
template <typename Value>
double SmoothAt(Interpolation rule, double sx, double sy, int W, int H, Value value) {
  const double u = sx - 0.5, v = sy - 0.5;
  const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
  const bool cubic = rule == Interpolation::Bicubic;
  const int from = cubic ? -1 : 0, to = cubic ? 2 : 1;
  double sum = 0.0;
  for (int y = y0 + from; y <= y0 + to; ++y) {
    for (int x = x0 + from; x <= x0 + to; ++x) {
      const double w = cubic ? Keys(u - x) * Keys(v - y) : Tent(u - x) * Tent(v - y);
      sum += w * value(std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1));
    }
  }
  return sum;
}

template <typename Value>
double Smooth(Interpolation rule, float sx, float sy, int W, int H, Value value) {
  return SmoothAt(rule, static_cast<double>(sx), static_cast<double>(sy), W, H, value);
}

// An integer channel as the rules store it: rounded, within 0 .. fullScale.
inline double Stored(double value, double fullScale) {
  return std::clamp(std::round(value), 0.0, fullScale);
}

}  // namespace reference
