// A picture whose every pixel names itself: colour = row << 12 | column, so a
// painted block pixel tells which picture pixel it came from. Columns stay
// below 255, so no picture pixel reads as the outside colour.
#pragma once
#include <bit>
#include <cstdint>

#include "geometry/raster_surface.h"

inline Colour CodeOf(int column, int row) {
  return static_cast<Colour>(row) << 12 | static_cast<Colour>(column);
}

inline RasterPicture CodedPicture(int width, int height) {
  RasterSurface bitmap(width, height);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) bitmap.SetPixel(c, r, CodeOf(c, r));
  return RasterPicture(std::move(bitmap));
}

inline std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }
inline float FromBits(std::uint32_t b) { return std::bit_cast<float>(b); }
