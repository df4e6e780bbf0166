// A rectangle of a picture held in memory of the rectangle's own size, as a
// reader writes it (PixelRegion) and the block painter reads it (RegionView):
// picture pixel (x, y) lies at pixels[(y - rect.y0) * stride + (x - rect.x0)].
// Picture coordinates become an address at one step, here (and likewise in
// the painter's job, block/block_job.h), so no buffer needs to span the
// picture's whole extent and no pointer is ever formed outside the memory it
// points into. Depends on the standard library alone.
#pragma once
#include <cstddef>
#include <cstdint>

#include "colour.h"
#include "picture_rect.h"
#include "surface.h"

// Pixels to write: only the rectangle's are there.
struct PixelRegion {
  Colour* pixels = nullptr;   // picture pixel (rect.x0, rect.y0)
  std::ptrdiff_t stride = 0;  // in pixels, from one held row to the next
  PictureRect rect;

  // The address of picture pixel (x, y), which must lie in the rectangle.
  Colour* At(int x, int y) const {
    return pixels + (static_cast<std::ptrdiff_t>(y) - rect.y0) * stride +
           (static_cast<std::ptrdiff_t>(x) - rect.x0);
  }
  // The same memory seen as its part `part`, which must lie within it.
  PixelRegion Part(const PictureRect& part) const {
    return {part.Empty() ? pixels : At(part.x0, part.y0), stride, part};
  }
};

// The whole of a width x height buffer, `stride` pixels a row.
inline PixelRegion WholeRegion(Colour* pixels, std::ptrdiff_t stride, int width, int height) {
  return {pixels, stride, PictureRect{0, 0, width - 1, height - 1}};
}

// A picture to sample of which only `rect` is held: samples off the picture's
// width x height are the outside fill, and every sample on it (with its taps)
// must fall on a held pixel.
struct RegionView {
  const std::uint32_t* pixels = nullptr;  // picture pixel (rect.x0, rect.y0)
  std::ptrdiff_t stride = 0;              // in pixels
  PictureRect rect;                       // the held pixels, within the picture
  int width = 0;                          // the picture's extent
  int height = 0;

  RegionView() = default;
  RegionView(const std::uint32_t* pixels, std::ptrdiff_t stride, const PictureRect& rect, int width,
             int height)
      : pixels(pixels), stride(stride), rect(rect), width(width), height(height) {}
  // The whole picture held, as a surface gives it.
  RegionView(const PixelView& whole)  // NOLINT(google-explicit-constructor): every view is one
      : pixels(whole.pixels),
        stride(whole.stride),
        rect{0, 0, whole.width - 1, whole.height - 1},
        width(whole.width),
        height(whole.height) {}

  // The address of picture pixel (x, y), which must be held.
  const std::uint32_t* At(int x, int y) const {
    return pixels + (static_cast<std::ptrdiff_t>(y) - rect.y0) * stride +
           (static_cast<std::ptrdiff_t>(x) - rect.x0);
  }
  explicit operator bool() const { return pixels != nullptr; }
  bool HoldsWhole() const { return RectHolds(rect, PictureRect{0, 0, width - 1, height - 1}); }
};
