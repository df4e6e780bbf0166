/*
 * Picks an image format from a file name and writes a finished block in it. WriteBlockFile opens
 * an OutputFile, WriteContent flattens the pixels to RGB bytes and encodes them, and Commit comes
 * last, once the content has been written.
 */
#include "block_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <png.h>

#include "imaging/output_file.h"

namespace {

bool EndsWith(std::string text, const std::string& suffix) {
  // The text is a lowered copy but the suffix is compared as given, so suffixes must be lower
  // case. The unsigned char keeps bytes above 127 from reaching tolower as negative values, which
  // is undefined.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  // The strict comparison refuses a name that is nothing but the suffix, such as ".png".
  return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::uint8_t> RgbOf(const RasterSurface& block) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(block.Pixels().size() * 3);
  for (Colour p : block.Pixels()) {
    // A pixel of 0x332211 gives the bytes 0x11, 0x22, 0x33; bits above the low 24 are dropped.
    rgb.push_back(p & 0xFF);  // Colour's bytes: red, green, blue
    rgb.push_back(p >> 8 & 0xFF);
    rgb.push_back(p >> 16 & 0xFF);
  }
  return rgb;
}

// Writes the content; false with errno (or the PNG library's word) on failure.
bool WriteContent(std::FILE* file, BlockFormat format, const RasterSurface& block,
                  std::string& cause) {
  const std::vector<std::uint8_t> rgb = RgbOf(block);
  if (format == BlockFormat::Ppm) {
    std::fprintf(file, "P6\n%d %d\n255\n", block.Width(), block.Height());
    std::fwrite(rgb.data(), 1, rgb.size(), file);
    return true;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(block.Width());
  image.height = static_cast<png_uint_32>(block.Height());
  image.format = PNG_FORMAT_RGB;
  // A block is written once and mostly read by scripts: speed over size.
  image.flags = PNG_IMAGE_FLAG_FAST;
  // A row stride of 0 lets libpng work it out from the width, which fits because the rows are
  // packed without padding.
  if (!png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr)) {
    cause = image.message;
    return false;
  }
  return true;
}

}  // namespace

bool BlockFormatOf(const std::string& path, BlockFormat& format) {
  if (EndsWith(path, ".png")) {
    format = BlockFormat::Png;
  } else if (EndsWith(path, ".ppm")) {
    format = BlockFormat::Ppm;
  } else {
    return false;
  }
  return true;
}

void WriteBlockFile(const std::string& path, BlockFormat format, const RasterSurface& block) {
  OutputFile file(path);
  std::string cause;
  if (!WriteContent(file.Stream(), format, block, cause)) file.Fail(cause);
  file.Commit();
}
