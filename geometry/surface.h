// The two things the geometry routines draw on and read from: a drawing surface
// (pen, lines, single pixels) and a picture (its size and its bitmap's surface).
// Platform layers implement them; geometry never sees a window toolkit.
#pragma once
#include <cstddef>
#include <cstdint>

#include "colour.h"

// Direct access to a surface's pixels, for the fast block painter. Each pixel is
// a 32-bit word whose low 24 bits are 0x00BBGGRR; `fixedBits` are the high bits
// the owner wants set on every written pixel (and which reads mask off).
struct Raster {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // in pixels
  std::uint32_t fixedBits = 0;

  explicit operator bool() const { return pixels != nullptr; }
};

class Surface {
 public:
  virtual ~Surface() = default;

  // The clip extent: pixels outside 0 <= x < Width(), 0 <= y < Height() are
  // neither painted nor read back as anything but 0.
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  virtual void MoveTo(int x, int y) = 0;
  // A line from the pen position to (x, y) with a one-pixel solid pen; the end
  // point itself is not drawn. The pen then stands at (x, y).
  virtual void LineTo(int x, int y) = 0;

  virtual Colour Pixel(int x, int y) const = 0;
  virtual void SetPixel(int x, int y, Colour colour) = 0;
  // Sets pixels (x, y) .. (x + count - 1, y), clipped like SetPixel. Surfaces
  // that can take a row at once override it; this one sets them one by one.
  virtual void WriteRow(int x, int y, const Colour* colours, int count) {
    for (int k = 0; k < count; ++k) SetPixel(x + k, y, colours[k]);
  }

  // The pixels themselves, when the surface has them in memory; an empty Raster
  // otherwise. Writers through it call Changed() afterwards.
  virtual Raster DirectPixels() { return {}; }
  // Tells the surface that the rectangle [x, x + w) x [y, y + h) was written
  // through DirectPixels().
  virtual void Changed(int /*x*/, int /*y*/, int /*w*/, int /*h*/) {}
};

class Picture {
 public:
  virtual ~Picture() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The surface of the picture's bitmap, asked anew by every plain read.
  virtual Surface& BitmapSurface() = 0;
};
