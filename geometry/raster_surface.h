// An in-memory drawing surface and picture: 0x00BBGGRR pixels, rows top-down.
// Serves the command-line tool, the tests and the benchmarks. Its words hold
// the colour alone.
#pragma once
#include <cstdint>
#include <vector>

#include "surface.h"

// Keeps the pixels row after row, pixel (x, y) at y * width + x, beside a pen position that MoveTo
// sets and LineTo advances. View and BeginWrite point into the same vector, so the surface must
// outlive them.
class RasterSurface final : public Surface {
 public:
  RasterSurface(int width, int height, Colour fill = kColourBits);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  Colour Pixel(int x, int y) const override;
  void SetPixel(int x, int y, Colour colour) override;
  PixelView View() const override;
  PixelWrite BeginWrite() override;

  const std::vector<Colour>& Pixels() const { return pixels_; }
  // Changing the vector's length would break Contains, which checks against width_ and height_,
  // and could leave earlier views dangling.
  std::vector<Colour>& Pixels() { return pixels_; }

 private:
  // Takes 64-bit coordinates so that line positions arrive unnarrowed.
  bool Contains(long long x, long long y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_;
  }

  // Declared before pixels_, whose initialiser reads both sides.
  int width_;
  int height_;
  std::vector<Colour> pixels_;
  int penX_ = 0;
  int penY_ = 0;
  Colour pen_ = 0;  // black
};

// Owns its surface, so drawing through BitmapSurface changes the picture that is sampled.
class RasterPicture final : public SampledPicture {
 public:
  explicit RasterPicture(RasterSurface bitmap) : bitmap_(std::move(bitmap)) {}
  int Width() const override { return bitmap_.Width(); }
  int Height() const override { return bitmap_.Height(); }
  Surface& BitmapSurface() override { return bitmap_; }
  RasterSurface& Bitmap() { return bitmap_; }

 private:
  RasterSurface bitmap_;
};
