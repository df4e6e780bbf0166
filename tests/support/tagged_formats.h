// The two formats that carry an orientation, as pictures for the tests to tag:
// the carried JPEG (4:2:0, a size no multiple of the MCU) and a small
// textured PNG, each with the function that tags it. For test targets that
// define SWIVLET_CARRIED_JPEG and link imaging.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/tagged_pictures.h"

// A PNG of a texture that tells every pixel from its neighbours.
inline Bytes TexturedPng(int width, int height) {
  const std::filesystem::path dir = FreshDirectory("textured-png");
  RasterSurface surface(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) surface.SetPixel(x, y, RgbColour(x * 7, y * 11, (x ^ y) * 5));
  WriteBlockFile((dir / "p.png").string(), BlockFormat::Png, surface);
  const std::string text = Slurp(dir / "p.png");
  std::filesystem::remove_all(dir);
  return Bytes(text.begin(), text.end());
}

struct TaggedFormat {
  const char* name;
  std::function<Bytes()> picture;
  std::function<Bytes(const Bytes&, int)> tagged;
};

inline const TaggedFormat kTaggedFormats[] = {
    {"jpeg", [] { return ReadBytes(SWIVLET_CARRIED_JPEG); }, WithJpegOrientation},
    {"png", [] { return TexturedPng(45, 31); }, WithPngOrientation},
};
