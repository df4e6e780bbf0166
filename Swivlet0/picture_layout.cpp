#include "picture_layout.h"

#include <algorithm>

namespace {
// The stored layout: the image at (89, 1), the buttons 17 below the carried
// picture's bottom edge, and the window's outer size.
constexpr int kImageLeft = 89;
constexpr int kImageTop = 1;
constexpr int kGapAboveButtons = 17;
constexpr int kButtonTop = 296;
constexpr int kOuterWidth = 304;
constexpr int kOuterHeight = 369;
constexpr int kImageRight = kImageLeft + 199;
}  // namespace

PictureLayout LayoutForPicture(int pictureWidth, int pictureHeight) {
  PictureLayout layout;
  layout.buttonTop = std::max(kButtonTop, kImageTop + pictureHeight + kGapAboveButtons);
  layout.outerWidth = kOuterWidth + std::max(0, kImageLeft + pictureWidth - kImageRight);
  layout.outerHeight = kOuterHeight + (layout.buttonTop - kButtonTop);
  return layout;
}
