// Binary PPM and PGM files as the reference decoder writes them, read into
// 0x00BBGGRR pixels (grey widened to three equal channels).
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/colour.h"

// Parses the text header, takes the rest of the file as samples and packs them into pixels,
// throwing instead of returning a partial image.
struct PnmImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00BBGGRR, rows top-down
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline PnmImage ReadPnm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  PnmImage image;
  in >> magic >> image.width >> image.height >> maxValue;
  // Extraction stops before the whitespace byte that follows the maximum value; left unread, it
  // would count as a sample and fail the size check.
  in.get();
  if (!in || (magic != "P6" && magic != "P5") || maxValue != 255) {
    throw std::runtime_error("not an 8-bit binary PPM/PGM: " + path);
  }
  const int channels = magic == "P6" ? 3 : 1;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  // An exact match: a 2 x 2 P6 needs 12 bytes, and one byte extra throws too.
  if (bytes.size() != count * channels) throw std::runtime_error("wrong pixel count in " + path);
  image.pixels.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const unsigned char* p = &bytes[k * channels];
    // With one channel, p[1] would already be the next pixel's sample.
    const std::uint8_t r = p[0], g = p[channels > 1 ? 1 : 0], b = p[channels > 1 ? 2 : 0];
    image.pixels[k] = RgbColour(r, g, b);
  }
  return image;
}
