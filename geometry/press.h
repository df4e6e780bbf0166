// A mouse press on the picture as a picked point: the press arrives in the
// image's own pixels (column, row from the top); the point has y up.
#pragma once
#include "float_point.h"

// The subtraction is done on integers, each result then rounded to a single.
inline FloatPoint PointFromPress(int X, int Y, int pictureHeight) {
  return FloatPoint{static_cast<float>(X),
                    static_cast<float>(static_cast<long long>(pictureHeight) - Y)};
}
