// Picture files for the window tests, made at test time: a PNG of coded
// pixels (each pixel names its place) through imaging's writer, a JPEG
// through cjpeg, and a folder to put them in.
#pragma once
#include <filesystem>
#include <string>

#include "geometry/colour.h"
#include "geometry/raster_surface.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"

inline Colour CodedColour(int x, int y) {
  return RgbColour(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                   static_cast<std::uint8_t>(x * 7 + y * 3));
}

inline std::string WriteCodedPng(const std::filesystem::path& path, int width, int height) {
  RasterSurface pixels(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.SetPixel(x, y, CodedColour(x, y));
  WriteBlockFile(path.string(), BlockFormat::Png, pixels);
  return path.string();
}
