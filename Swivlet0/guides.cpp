#include "guides.h"

#include "Swivlet0/box_depth.h"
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
                     int pictureHeight, double depth) {
  GuideLayer layer;
  if (firstSet) layer.marks.push_back({OnImage(first.x, first.y, pictureHeight), 1});
  if (secondSet) layer.marks.push_back({OnImage(second.x, second.y, pictureHeight), 2});
  if (firstSet && secondSet && depth > 0) {
    // The box's corners are points of the picture, y down: the same places
    // as the square's corners are drawn at.
    for (const BoxPoint& corner : DepthBoxCorners(first, second, depth, pictureHeight)) {
      layer.outline.push_back({corner.x + 0.5, corner.y + 0.5});
    }
  } else if (firstSet && secondSet) {
    for (const SquareCorner& corner : PickedSquareCorners(first, second)) {
      layer.outline.push_back(OnImage(corner.x, corner.y, pictureHeight));
    }
  }
  return layer;
}
