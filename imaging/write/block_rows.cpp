/*
 * Turns colour words into bytes by shifts, lowest byte first whatever the machine's byte order,
 * and sizes and paints the bands that writers work in.
 */
#include "block_rows.h"

#include <algorithm>

void RgbFromColours(const std::uint32_t* colours, std::size_t count, std::uint8_t* rgb) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t c = colours[k];  // read before its bytes may be overwritten
    rgb[3 * k] = static_cast<std::uint8_t>(c);
    rgb[3 * k + 1] = static_cast<std::uint8_t>(c >> 8);
    rgb[3 * k + 2] = static_cast<std::uint8_t>(c >> 16);
  }
}

void RgbaFromColours(const std::uint32_t* colours, std::size_t count, std::uint8_t* rgba) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t c = colours[k];
    for (int b = 0; b < 4; ++b) rgba[4 * k + b] = static_cast<std::uint8_t>(c >> (8 * b));
  }
}

int RowsPerBand(std::size_t rowBytes, std::size_t bandBytes) {
  // The inner max avoids a division by zero; the outer one covers a row wider than the band: 500 /
  // 2000 is 0, so 1.
  return static_cast<int>(std::max<std::size_t>(1, bandBytes / std::max<std::size_t>(rowBytes, 1)));
}

std::uint8_t* PaintRgbRows(const BlockRows& block, int first, int last,
                           std::vector<std::uint32_t>& storage) {
  // The size becomes exactly the pixel count, which the conversion below takes as its count.
  storage.resize(static_cast<std::size_t>(last - first + 1) * block.width);
  block.paint(first, last, storage.data());
  auto* rgb = reinterpret_cast<std::uint8_t*>(storage.data());
  RgbFromColours(storage.data(), storage.size(), rgb);
  return rgb;
}
