// A PNG's samples as the file holds them, at 8 or 16 bits, read with libpng's
// low-level reader (no gamma, no compositing): for tests that apply the
// project's own depth and alpha rules to another program's output. For test
// targets that link PNG::PNG.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PngSamples {
  int width = 0;
  int height = 0;
  int channels = 0;                    // 3 (RGB) or 4 (RGBA)
  int bits = 8;                        // 8 or 16
  std::vector<std::uint16_t> samples;  // row by row, `channels` a pixel
  std::uint16_t At(int x, int y, int c) const {
    return samples[(static_cast<std::size_t>(y) * width + x) * channels + c];
  }
};

// Reads `file` into `out`; false on a failure. setjmp stays in here.
inline bool ReadPngSamplesFrom(FILE* file, PngSamples& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_GRAY_TO_RGB, nullptr);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.channels = png_get_channels(png, info);
  out.bits = png_get_bit_depth(png, info);
  const png_bytepp rows = png_get_rows(png, info);
  for (int y = 0; y < out.height; ++y) {
    const png_bytep row = rows[y];
    for (int i = 0; i < out.width * out.channels; ++i) {
      out.samples.push_back(
          out.bits == 16 ? static_cast<std::uint16_t>(row[2 * i] << 8 | row[2 * i + 1]) : row[i]);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Grey comes out as RGB and a palette expanded; empty on a failure.
inline PngSamples ReadPngSamples(const std::string& path) {
  PngSamples out;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return out;
  if (!ReadPngSamplesFrom(file, out)) out = PngSamples{};
  std::fclose(file);
  return out;
}
