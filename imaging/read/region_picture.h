// A picture of which only a rectangle is decoded, for a block that reads no
// more. It keeps the whole picture's extent, so the painter indexes it as it
// would the whole picture and paints the same pixels, but its memory is
// mapped on demand, and only down to the rectangle's last row: pages outside
// the rectangle are never touched and never provided, so memory follows the
// rectangle, not the picture, and a picture of any height can be held.
#pragma once
#include <cstddef>
#include <cstdint>

#include "geometry/block_region.h"
#include "geometry/surface.h"

class RegionPicture {
 public:
  // Throws std::bad_alloc when the address space cannot be had.
  RegionPicture(int width, int height, const PictureRect& rect);
  ~RegionPicture();
  RegionPicture(const RegionPicture&) = delete;
  RegionPicture& operator=(const RegionPicture&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  const PictureRect& Rect() const { return rect_; }
  // Row y of the picture, for y up to the rectangle's last row; only the
  // rectangle's columns are meant to be written and read.
  std::uint32_t* Row(int y) { return pixels_ + static_cast<std::ptrdiff_t>(y) * width_; }
  PixelView View() const { return PixelView{pixels_, width_, height_, width_}; }

 private:
  int width_;
  int height_;
  PictureRect rect_;
  std::uint32_t* pixels_ = nullptr;
  std::size_t bytes_ = 0;
};
