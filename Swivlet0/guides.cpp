#include "guides.h"

namespace {

// A point (y up) as the centre of its pixel in the image (y down).
GuidePoint OnImage(double x, double y, int pictureHeight) {
  return {x + 0.5, pictureHeight - y + 0.5};
}

}  // namespace

GuideLayer GuidesFor(bool firstSet, bool secondSet, FloatPoint first, FloatPoint second,
                     int pictureHeight) {
  GuideLayer layer;
  if (firstSet) layer.marks.push_back({OnImage(first.x, first.y, pictureHeight), 1});
  if (secondSet) layer.marks.push_back({OnImage(second.x, second.y, pictureHeight), 2});
  if (firstSet && secondSet) {
    // The left normal of the edge, as long as the edge.
    const double ex = static_cast<double>(second.x) - first.x;
    const double ey = static_cast<double>(second.y) - first.y;
    layer.outline = {OnImage(first.x, first.y, pictureHeight),
                     OnImage(second.x, second.y, pictureHeight),
                     OnImage(second.x - ey, second.y + ex, pictureHeight),
                     OnImage(first.x - ey, first.y + ex, pictureHeight)};
  }
  return layer;
}
