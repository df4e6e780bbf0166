#include "angle_factors.h"

AngleFactors DeriveAngleFactors(float pi) {
  AngleFactors f;
  // Both formed in double and rounded once; 1/180 must not pass through a float.
  f.radToDeg = static_cast<float>(180.0 / static_cast<double>(pi));
  f.degToRad = static_cast<float>((1.0 / 180.0) * static_cast<double>(pi));
  return f;
}
