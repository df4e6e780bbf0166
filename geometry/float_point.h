// A point in picture coordinates: x the column, y the picture height minus the
// row counted from the top (y axis up). Single precision on purpose: stored
// values are rounded once from a double expression. Depends on nothing.
#pragma once

struct FloatPoint {
  float x = 0.0f;
  float y = 0.0f;
};

inline bool operator==(const FloatPoint& a, const FloatPoint& b) {
  return a.x == b.x && a.y == b.y;
}
