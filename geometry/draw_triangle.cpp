#include "draw_triangle.h"

#include <cmath>
#include <limits>

namespace {

int TruncateToInt(double v) {
  // Points within mouse reach never come near these limits; the clamp keeps a
  // wild value from being undefined behaviour.
  if (!(v > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (!(v < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

}  // namespace

SurfacePosition TrianglePosition(int OriginX, int OriginY, FloatPoint V) {
  return {TruncateToInt(static_cast<double>(OriginX) + V.x),
          TruncateToInt(static_cast<double>(OriginY) - V.y)};
}

void DrawTriangle(Surface& surface, int OriginX, int OriginY, FloatPoint A, FloatPoint B,
                  FloatPoint C) {
  const SurfacePosition a = TrianglePosition(OriginX, OriginY, A);
  const SurfacePosition b = TrianglePosition(OriginX, OriginY, B);
  const SurfacePosition c = TrianglePosition(OriginX, OriginY, C);
  surface.MoveTo(a.x, a.y);
  surface.LineTo(b.x, b.y);
  surface.LineTo(c.x, c.y);
  surface.LineTo(a.x, a.y);
}
