// Degrees per radian and radians per degree as the program holds them: derived
// from the single-precision pi, not the true one, and stored as singles. These
// exact values decide pixels. Depends on nothing.
#pragma once

// The single nearest to pi, 3.1415927410125732421875 (bits 0x40490FDB).
inline constexpr float SinglePi = 0x1.921fb6p+1f;

struct AngleFactors {
  float radToDeg = 0.0f;
  float degToRad = 0.0f;
};

AngleFactors DeriveAngleFactors(float pi);
