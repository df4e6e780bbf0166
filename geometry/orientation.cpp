#include "orientation.h"

#include <algorithm>

OrientationMap::OrientationMap(int orientation, int storedWidth, int storedHeight)
    : orientation_(orientation >= 1 && orientation <= 8 ? orientation : 1),
      storedWidth_(storedWidth),
      storedHeight_(storedHeight) {}

// The tag names where the stored grid's first row and first column are shown
// (6: the first row on the right, the first column on top); a viewer turns
// the grid to put them there.
PixelPlace OrientationMap::StoredPixel(PixelPlace p) const {
  const int right = storedWidth_ - 1, bottom = storedHeight_ - 1;
  switch (orientation_) {
    case 2: return {right - p.x, p.y};
    case 3: return {right - p.x, bottom - p.y};
    case 4: return {p.x, bottom - p.y};
    case 5: return {p.y, p.x};
    case 6: return {p.y, bottom - p.x};
    case 7: return {right - p.y, bottom - p.x};
    case 8: return {right - p.y, p.x};
    default: return p;
  }
}

PixelPlace OrientationMap::ShownPixel(PixelPlace s) const {
  const int right = storedWidth_ - 1, bottom = storedHeight_ - 1;
  switch (orientation_) {
    case 2: return {right - s.x, s.y};
    case 3: return {right - s.x, bottom - s.y};
    case 4: return {s.x, bottom - s.y};
    case 5: return {s.y, s.x};
    case 6: return {bottom - s.y, s.x};
    case 7: return {bottom - s.y, right - s.x};
    case 8: return {s.y, right - s.x};
    default: return s;
  }
}

PictureRect OrientationMap::StoredRect(const PictureRect& shown) const {
  if (shown.Empty()) return shown;
  const PixelPlace a = StoredPixel({shown.x0, shown.y0});
  const PixelPlace b = StoredPixel({shown.x1, shown.y1});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void OrientationMap::TurnRect(const Colour* stored, std::ptrdiff_t storedStride,
                              const PixelRegion& shown) const {
  const PictureRect& rect = shown.rect;
  if (rect.Empty()) return;
  const PictureRect from = StoredRect(rect);
  // Along a shown row the stored pixel moves by one fixed step: one pixel
  // sideways for 1 to 4, one row for 5 to 8, backwards where mirrored.
  for (int y = rect.y0; y <= rect.y1; ++y) {
    const PixelPlace first = StoredPixel({rect.x0, y});
    const PixelPlace next = StoredPixel({rect.x0 + 1, y});
    const std::ptrdiff_t step = (next.y - first.y) * storedStride + (next.x - first.x);
    std::ptrdiff_t at = (first.y - from.y0) * storedStride + (first.x - from.x0);
    Colour* to = shown.At(rect.x0, y);
    for (int x = rect.x0; x <= rect.x1; ++x, at += step) *to++ = stored[at];
  }
}

void OrientationMap::Turn(const Colour* stored, std::ptrdiff_t storedStride, Colour* shown,
                          std::ptrdiff_t shownStride) const {
  TurnRect(stored, storedStride, WholeRegion(shown, shownStride, ShownWidth(), ShownHeight()));
}
