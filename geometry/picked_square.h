// The square on a picked edge, as the window outlines it: its first side the
// picked edge, from the first point to the second, the square to the left of
// that way. It is the square "rotate" straightens: its corners land on the
// block's samples (N + j, N - i) with j, i = +-length / 2, the picked edge on
// the row a quarter of the block from its top. Depends on nothing but
// FloatPoint.
#pragma once
#include <array>

#include "float_point.h"

struct SquareCorner {
  double x = 0;
  double y = 0;  // y up
};

// The corners in order: first, second, then on round the square; formed in
// double precision, exact for any two points from 32-bit presses.
inline std::array<SquareCorner, 4> PickedSquareCorners(FloatPoint first, FloatPoint second) {
  // The left normal of the edge, as long as the edge.
  const double ex = static_cast<double>(second.x) - first.x;
  const double ey = static_cast<double>(second.y) - first.y;
  return {SquareCorner{first.x, first.y}, SquareCorner{second.x, second.y},
          SquareCorner{second.x - ey, second.y + ex}, SquareCorner{first.x - ey, first.y + ex}};
}
