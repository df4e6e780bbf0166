/*
 * Works out where the buttons go and how large the window is for a picture, either one for one or
 * zoomed into a given client area. Both ways start from the same stored constants, so the carried
 * picture's size gives the stored layout back.
 */
#include "picture_layout.h"

#include <algorithm>

namespace {
// The stored layout: the image at (89, 1), the buttons 17 below the carried
// picture's bottom edge, and the window's outer size.
constexpr int kImageLeft = 89;
constexpr int kImageTop = 1;
constexpr int kGapAboveButtons = 17;
// Equals 1 + 278 + 17, the carried picture's bottom edge plus the gap.
constexpr int kButtonTop = 296;
constexpr int kOuterWidth = 304;
constexpr int kOuterHeight = 369;
constexpr int kImageRight = kImageLeft + 199;
constexpr int kButtonHeight = 25;
// Kept clear right of and below a zoomed picture's area and its buttons.
constexpr int kMargin = 8;
}  // namespace

PictureLayout LayoutForPicture(int pictureWidth, int pictureHeight) {
  PictureLayout layout;
  layout.buttonTop = std::max(kButtonTop, kImageTop + pictureHeight + kGapAboveButtons);
  // A picture of 300 x 400 reaches column 389, 101 past 288, so the width is 405; its buttons move
  // down to 418 and the height becomes 491.
  layout.outerWidth = kOuterWidth + std::max(0, kImageLeft + pictureWidth - kImageRight);
  layout.outerHeight = kOuterHeight + (layout.buttonTop - kButtonTop);
  return layout;
}

ClientExtent OneForOneExtent(int pictureWidth, int pictureHeight) {
  const PictureLayout layout = LayoutForPicture(pictureWidth, pictureHeight);
  return {std::max(kImageLeft + pictureWidth, kImageRight), layout.buttonTop + kButtonHeight};
}

ZoomedLayout LargestZoomArea(int viewWidth, int viewHeight) {
  ZoomedLayout layout;
  layout.areaLeft = kImageLeft;
  layout.areaTop = kImageTop;
  // The floors of 1 and 0 keep a tiny client area from giving an empty or negative area.
  layout.areaWidth = std::max(1, viewWidth - kImageLeft - kMargin);
  layout.buttonTop = std::max(0, viewHeight - kMargin - kButtonHeight);
  layout.areaHeight = std::max(1, layout.buttonTop - kGapAboveButtons - kImageTop);
  return layout;
}

ZoomedLayout LayoutForZoom(int viewWidth, int viewHeight, int shownHeight) {
  ZoomedLayout layout = LargestZoomArea(viewWidth, viewHeight);
  if (shownHeight < layout.areaHeight) {
    layout.areaHeight = shownHeight;
    // The inner max keeps the buttons from rising above their stored place under a short picture,
    // and the outer min wins when the client area is too low for that.
    layout.buttonTop = std::min(layout.buttonTop,
                                std::max(kButtonTop, kImageTop + shownHeight + kGapAboveButtons));
  }
  return layout;
}
