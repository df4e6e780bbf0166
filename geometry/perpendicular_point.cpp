#include "perpendicular_point.h"

FloatPoint PerpendicularPoint(FloatPoint P, FloatPoint Q, float k) {
  // dx and dy are kept as singles; the rest is formed in double and rounded once.
  const float dx = static_cast<float>(static_cast<double>(Q.x) - P.x);
  const float dy = static_cast<float>(static_cast<double>(Q.y) - P.y);
  const double kd = k;
  FloatPoint r;
  r.x = static_cast<float>(P.x + (dx - dy * kd) * 0.5);
  r.y = static_cast<float>(P.y + (dx * kd + dy) * 0.5);
  return r;
}
