// A picture of which only a rectangle is decoded, for a block that reads no
// more: memory for the rectangle alone, whatever the picture's extent, which
// the painter still sees (samples off the picture are the fill). Readers
// write the rectangle through Pixels(); the painter reads it through View().
#pragma once
#include <cstddef>
#include <cstdint>

#include "geometry/block_region.h"
#include "geometry/pixel_region.h"

class RegionPicture {
 public:
  // Throws std::bad_alloc when the memory cannot be had.
  RegionPicture(int width, int height, const PictureRect& rect);
  ~RegionPicture();
  RegionPicture(const RegionPicture&) = delete;
  RegionPicture& operator=(const RegionPicture&) = delete;

  // The picture's extent.
  int Width() const { return width_; }
  int Height() const { return height_; }
  const PictureRect& Rect() const { return rect_; }
  PixelRegion Pixels() { return PixelRegion{pixels_, Stride(), rect_}; }
  RegionView View() const { return RegionView(pixels_, Stride(), rect_, width_, height_); }

 private:
  std::ptrdiff_t Stride() const { return rect_.Empty() ? 0 : rect_.x1 - rect_.x0 + 1; }

  int width_;
  int height_;
  PictureRect rect_;
  std::uint32_t* pixels_ = nullptr;
  std::size_t bytes_ = 0;
};
