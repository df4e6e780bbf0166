#include "rotation.h"

#include <cmath>
#include <limits>

#include "math_runtime.h"
#include "perpendicular_point.h"

Rotation RotationFromEdge(FloatPoint first, FloatPoint second, float radToDegFactor) {
  Rotation r;
  r.centre = PerpendicularPoint(first, second, 1.0f);
  r.dx = static_cast<float>(static_cast<double>(first.x) - second.x);
  r.dy = static_cast<float>(static_cast<double>(first.y) - second.y);
  // The root stays a double and is truncated as it is: never a single on the way.
  const double dx = r.dx, dy = r.dy;
  const double length = std::sqrt(dx * dx + dy * dy);
  // Converting a double that does not fit is undefined, so both conversions
  // are guarded; within range they truncate exactly as a plain cast does.
  constexpr double kIntLimit = 2147483648.0;            // 2^31
  constexpr double kSideLimit = 4611686018427387904.0;  // 2^62: 2N + 1 still fits
  r.N = length < kIntLimit ? static_cast<int>(length) : std::numeric_limits<int>::max();
  r.side = length < kSideLimit ? 2 * static_cast<std::int64_t>(length) + 1
                               : std::numeric_limits<std::int64_t>::max();
  r.angle = static_cast<float>(Atan2(dy, dx) * static_cast<double>(radToDegFactor));
  return r;
}
