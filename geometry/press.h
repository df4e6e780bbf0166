// A mouse press on the picture as a picked point, and back: the press arrives
// in the image's own pixels (column, row from the top); the point has y up.
// The window's picking, its guides, its copied command line and swivlet-rotate
// all turn one into the other here. Depends on nothing but FloatPoint.
#pragma once
#include "float_point.h"

// The subtraction is done on integers, each result then rounded to a single.
inline FloatPoint PointFromPress(int X, int Y, int pictureHeight) {
  return FloatPoint{static_cast<float>(X),
                    static_cast<float>(static_cast<long long>(pictureHeight) - Y)};
}

// A press counted in a pyramid's full-resolution pixels as a point on a level
// `downsample` times smaller, `levelHeight` high: the press divided, then
// turned y-up, formed in double and rounded once. At a downsample of 1 it is
// PointFromPress's point.
inline FloatPoint PointFromLevelPress(int X, int Y, double downsample, int levelHeight) {
  return FloatPoint{static_cast<float>(X / downsample),
                    static_cast<float>(levelHeight - Y / downsample)};
}

// A press: the column, and the row counted from the top.
struct PicturePress {
  long long X = 0;
  long long Y = 0;
};

// The press that sets a picked point: PointFromPress undone. Exact for every
// press whose point is whole in single precision (within 2^24 of the origin),
// which any press on a shown picture is.
inline PicturePress PressFromPoint(FloatPoint p, int pictureHeight) {
  return PicturePress{static_cast<long long>(p.x), pictureHeight - static_cast<long long>(p.y)};
}

// Any point of the plane (y up) in the image's own coordinates (y down, the
// top-left corner of the top-left pixel at the origin), unrounded.
struct ImagePosition {
  double x = 0;
  double y = 0;
};

inline ImagePosition ImagePositionOf(double x, double y, int pictureHeight) {
  return ImagePosition{x, pictureHeight - y};
}
