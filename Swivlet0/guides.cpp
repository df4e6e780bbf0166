#include "guides.h"

#include "geometry/picked_square.h"
#include "geometry/press.h"

namespace {

// A point (y up) as the centre of its pixel in the image (y down).
GuidePoint OnImage(double x, double y, int pictureHeight) {
  const ImagePosition at = ImagePositionOf(x, y, pictureHeight);
  return {at.x + 0.5, at.y + 0.5};
}

}  // namespace

GuideLayer GuidesFor(bool firstSet, bool secondSet, FloatPoint first, FloatPoint second,
                     int pictureHeight) {
  GuideLayer layer;
  if (firstSet) layer.marks.push_back({OnImage(first.x, first.y, pictureHeight), 1});
  if (secondSet) layer.marks.push_back({OnImage(second.x, second.y, pictureHeight), 2});
  if (firstSet && secondSet) {
    for (const SquareCorner& corner : PickedSquareCorners(first, second)) {
      layer.outline.push_back(OnImage(corner.x, corner.y, pictureHeight));
    }
  }
  return layer;
}
