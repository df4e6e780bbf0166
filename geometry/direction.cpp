/*
 * Turns a picked edge into an angle in degrees and then into text; a zero-length edge comes back
 * from Atan2 as a NaN, which DirectionText has to spell out.
 */
#include "direction.h"

#include <cmath>
#include <cstdio>

#include "math_runtime.h"

double EdgeDirection(FloatPoint first, FloatPoint second, float radToDegFactor) {
  // Widening one operand makes the subtraction double: (3, 4) and (3, 1) give dy = 3, dx = 0, so
  // 90 degrees.
  const double dy = static_cast<double>(first.y) - second.y;
  const double dx = static_cast<double>(first.x) - second.x;
  return Atan2(dy, dx) * static_cast<double>(radToDegFactor);
}

std::string DirectionText(double degrees) {
  if (std::isnan(degrees)) return std::signbit(degrees) ? "-NAN" : "+NAN";
  if (std::isinf(degrees)) return std::signbit(degrees) ? "-INF" : "+INF";
  char text[400];  // the largest double written in full has 309 digits
  std::snprintf(text, sizeof text, "%.0f", degrees);
  return text;
}
