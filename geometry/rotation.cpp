#include "rotation.h"

#include <cmath>

#include "math_runtime.h"
#include "perpendicular_point.h"

Rotation RotationFromEdge(FloatPoint first, FloatPoint second, float radToDegFactor) {
  Rotation r;
  r.centre = PerpendicularPoint(first, second, 1.0f);
  r.dx = static_cast<float>(static_cast<double>(first.x) - second.x);
  r.dy = static_cast<float>(static_cast<double>(first.y) - second.y);
  // The root stays a double and is truncated as it is: never a single on the way.
  const double dx = r.dx, dy = r.dy;
  r.N = static_cast<int>(std::sqrt(dx * dx + dy * dy));
  r.angle = static_cast<float>(Atan2(dy, dx) * static_cast<double>(radToDegFactor));
  return r;
}
