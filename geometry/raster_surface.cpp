/*
 * Draws lines and reads or writes pixels in one unpadded vector, clipping each access by Contains.
 * The bulk views hand out that vector's own memory with the width as stride, or an empty view when
 * there are no pixels.
 */
#include "raster_surface.h"

#include "line_raster.h"

// A negative side becomes 0; pixels_ is sized from the members, so they must be initialised first.
RasterSurface::RasterSurface(int width, int height, Colour fill)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      pixels_(static_cast<std::size_t>(width_) * height_, fill) {}

void RasterSurface::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
}

void RasterSurface::LineTo(int x, int y) {
  ForEachLinePixel(penX_, penY_, x, y, [this](long long px, long long py) {
    if (Contains(px, py)) pixels_[py * width_ + px] = pen_;
  });
  // The end pixel is left unpainted; the next LineTo starts there and paints it.
  MoveTo(x, y);
}

Colour RasterSurface::Pixel(int x, int y) const {
  return Contains(x, y) ? pixels_[static_cast<std::size_t>(y) * width_ + x] : kNoColour;
}

void RasterSurface::SetPixel(int x, int y, Colour colour) {
  if (Contains(x, y)) pixels_[static_cast<std::size_t>(y) * width_ + x] = colour & kColourBits;
}

PixelView RasterSurface::View() const {
  if (pixels_.empty()) return {};
  return PixelView{pixels_.data(), width_, height_, width_};
}

PixelWrite RasterSurface::BeginWrite() {
  if (pixels_.empty()) return {};
  return PixelWrite(*this, Raster{pixels_.data(), width_, height_, width_, 0});
}
