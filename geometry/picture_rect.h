// A rectangle of picture pixels, both ends included: what a block reads, what
// a reader decodes and what a buffer holds. Depends on nothing.
#pragma once

// Columns x0 .. x1 and top-down rows y0 .. y1 of the picture, both included;
// empty when no sample falls on the picture.
struct PictureRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = -1;
  int y1 = -1;

  bool Empty() const { return x1 < x0 || y1 < y0; }
};

// Whether `outer` holds every pixel of `inner`; an empty `inner` is held by any.
inline bool RectHolds(const PictureRect& outer, const PictureRect& inner) {
  return inner.Empty() || (inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 &&
                           inner.y1 <= outer.y1);
}
