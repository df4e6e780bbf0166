// The columns of each picture row that a box's samples may read: the box's
// own slanted footprint rather than its bounding rectangle, so that a copy of
// what a tilted box reads holds little more than the box itself.
#pragma once
#include <vector>

#include "box.h"
#include "pixel_region.h"

// Columns x0 .. x1 of one row; x1 < x0 when the row holds none.
struct RowSpan {
  int x0 = 0;
  int x1 = -1;
};

// For each row y of `rect` (BoxReadRect(W, H, map, reach)), spans[y -
// rect.y0]: columns within rect holding every tap in row y of every inside
// sample, taps `reach` pixels further as BoxReadRect counts them.
void BoxRowSpans(int W, int H, const BoxMap& map, int reach, const PictureRect& rect,
                 std::vector<RowSpan>& spans);
