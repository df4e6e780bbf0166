// The two things the geometry routines draw on and read from: a drawing surface
// (pen, lines, single pixels) and a sampled picture (its size and its bitmap's
// surface). Platform layers implement them; geometry never sees a window toolkit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

#include "colour.h"

// A surface's pixels in memory, to read: 32-bit words whose kColourBits are
// the colour. Valid until the surface is next written or resized.
struct PixelView {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // in pixels

  explicit operator bool() const { return pixels != nullptr; }
};

// A surface's pixels in memory, to write: every written word carries
// `fixedBits` outside its colour bits.
struct Raster {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // in pixels
  std::uint32_t fixedBits = 0;
};

class Surface;

// Writing a surface's pixels in memory, for the span of one drawing call. When
// the handle ends, the surface hears which rectangle was written (MarkWritten),
// repaints it and puts back whatever it keeps clear. An empty handle means the
// surface has no pixels in memory: write through SetPixel or WriteRow instead.
class PixelWrite {
 public:
  PixelWrite() = default;
  PixelWrite(Surface& owner, Raster raster) : owner_(&owner), raster_(raster) {}
  PixelWrite(PixelWrite&& other) noexcept
      : owner_(std::exchange(other.owner_, nullptr)),
        raster_(other.raster_),
        written_(other.written_) {}
  PixelWrite(const PixelWrite&) = delete;
  PixelWrite& operator=(const PixelWrite&) = delete;
  PixelWrite& operator=(PixelWrite&&) = delete;
  inline ~PixelWrite();

  explicit operator bool() const { return owner_ != nullptr; }
  const Raster& Pixels() const { return raster_; }
  // The rectangle [x, x + w) x [y, y + h) was written; one rectangle a handle.
  void MarkWritten(int x, int y, int w, int h) { written_ = {x, y, w, h}; }

 private:
  struct Area {
    int x = 0, y = 0, w = 0, h = 0;
  };
  Surface* owner_ = nullptr;
  Raster raster_;
  Area written_;
};

class Surface {
 public:
  virtual ~Surface() = default;

  // The clip extent: pixels outside 0 <= x < Width(), 0 <= y < Height() are
  // never painted, and reading one returns kNoColour.
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  virtual void MoveTo(int x, int y) = 0;
  // A line from the pen position to (x, y) with a one-pixel solid pen; the end
  // point itself is not drawn. The pen then stands at (x, y).
  virtual void LineTo(int x, int y) = 0;

  // The colour at (x, y); kNoColour off the surface.
  virtual Colour Pixel(int x, int y) const = 0;
  virtual void SetPixel(int x, int y, Colour colour) = 0;
  // Sets pixels (x, y) .. (x + count - 1, y), clipped like SetPixel. Surfaces
  // that can take a row at once override it; this one sets them one by one.
  virtual void WriteRow(int x, int y, const Colour* colours, int count) {
    for (int k = 0; k < count; ++k) SetPixel(x + k, y, colours[k]);
  }

  // The pixels to read, when the surface has them in memory; empty otherwise.
  virtual PixelView View() const { return {}; }
  // The pixels to write, when the surface has them in memory; empty otherwise.
  virtual PixelWrite BeginWrite() { return {}; }

 protected:
  friend class PixelWrite;
  // A write handle ended, having written [x, x + w) x [y, y + h) (w or h 0:
  // nothing).
  virtual void EndWrite(int /*x*/, int /*y*/, int /*w*/, int /*h*/) {}
};

PixelWrite::~PixelWrite() {
  if (owner_ != nullptr) owner_->EndWrite(written_.x, written_.y, written_.w, written_.h);
}

class SampledPicture {
 public:
  virtual ~SampledPicture() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The surface of the picture's bitmap, asked anew by every plain read.
  virtual Surface& BitmapSurface() = 0;
};
