// The eight Exif orientations (1 to 8) as one mapping between a picture's
// stored pixel grid and the picture as viewers show it: the shown size, a
// shown pixel's stored pixel and back, the stored rectangle that holds a shown
// one, and the turning of stored pixels into shown ones. Every reader of every
// format reports its orientation in these values, so every format is turned
// here. Depends on the standard library alone.
#pragma once
#include <cstddef>

#include "block_region.h"
#include "colour.h"
#include "pixel_region.h"

// A pixel: column x, top-down row y.
struct PixelPlace {
  int x = 0;
  int y = 0;

  bool operator==(const PixelPlace&) const = default;
};

class OrientationMap {
 public:
  // Values outside 1 .. 8 are taken as 1, the stored grid as it is.
  OrientationMap(int orientation, int storedWidth, int storedHeight);

  int Orientation() const { return orientation_; }
  // 5 to 8 show the stored rows as columns.
  bool SwapsSides() const { return orientation_ >= 5; }
  int ShownWidth() const { return SwapsSides() ? storedHeight_ : storedWidth_; }
  int ShownHeight() const { return SwapsSides() ? storedWidth_ : storedHeight_; }
  int StoredWidth() const { return storedWidth_; }
  int StoredHeight() const { return storedHeight_; }

  PixelPlace StoredPixel(PixelPlace shown) const;
  PixelPlace ShownPixel(PixelPlace stored) const;
  // The stored pixels of a shown rectangle form a rectangle: its corners'.
  PictureRect StoredRect(const PictureRect& shown) const;

  // Writes the shown region's rectangle, each pixel to its place in `shown`,
  // from its stored rectangle StoredRect(shown.rect), whose pixels are held
  // from `stored` on: (sx, sy) at stored[(sy - y0) * storedStride + (sx - x0)].
  void TurnRect(const Colour* stored, std::ptrdiff_t storedStride, const PixelRegion& shown) const;
  // The whole shown picture from the whole stored one.
  void Turn(const Colour* stored, std::ptrdiff_t storedStride, Colour* shown,
            std::ptrdiff_t shownStride) const;

 private:
  int orientation_;
  int storedWidth_;
  int storedHeight_;
};
