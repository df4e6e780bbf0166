/*
 * Turns decoded TIFF bytes into rows of colours packed without gaps. TiffChunkColours handles
 * plain 8-bit interleaved grey and RGB directly and passes other layouts to
 * TiffChunkColoursBySample. There each sample is extracted at its own width, looked up or
 * inverted, scaled to 8 bits and finally laid over white, in that order. Both paths must give the
 * same pixels.
 */
#include "tiff_samples.h"

#include <algorithm>
#include <cstring>

namespace {

// Sample `index` of a row whose samples are `bits` wide, most significant bit
// first, as libtiff hands them over whatever the file's fill order.
unsigned SampleAt(const std::uint8_t* row, std::size_t index, int bits) {
  switch (bits) {
    case 8: return row[index];
    case 16: {
      std::uint16_t v;
      // Copied bytewise because the row pointer need not be aligned for 16-bit reads.
      std::memcpy(&v, row + 2 * index, 2);  // in the machine's order, libtiff swapped it
      return v;
    }
    default: {
      const std::size_t bit = index * static_cast<std::size_t>(bits);
      // Widths of 1, 2 and 4 divide 8, so a sample never straddles two bytes. With 2 bits, index 5
      // starts at bit 10: byte 1, shift 8 - 2 - 2 = 4.
      const unsigned shift = 8u - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
      return (row[bit / 8] >> shift) & ((1u << bits) - 1u);
    }
  }
}

// Adding half the divisor rounds to nearest: 128 gives 0, 129 gives 1. The largest product still
// fits in 32 bits.
std::uint8_t From16(unsigned v) { return static_cast<std::uint8_t>((v * 255u + 32767u) / 65535u); }

// A sample's value as 8 bits.
std::uint8_t To8(unsigned v, int bits) {
  if (bits == 8) return static_cast<std::uint8_t>(v);
  if (bits == 16) return From16(v);
  // Exact for 1, 2 and 4 bits, whose maxima 1, 3 and 15 divide 255: a 4-bit 7 becomes 119.
  return static_cast<std::uint8_t>(v * 255u / ((1u << bits) - 1u));
}

std::uint8_t OverWhite(std::uint8_t c, std::uint8_t a, bool associated) {
  // The colour already carries its alpha, so only white's share is added: 100 at alpha 128 gives
  // 227. The clamp covers colours larger than their alpha.
  if (associated) return static_cast<std::uint8_t>(std::min(255, c + 255 - a));
  return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
}

}  // namespace

std::size_t TiffRowBytes(const TiffLayout& layout, int width) {
  const std::size_t perPixel = layout.separate ? 1 : static_cast<std::size_t>(layout.samples);
  // Rounded up to whole bytes: 10 one-bit pixels take 2.
  return (static_cast<std::size_t>(width) * perPixel * static_cast<std::size_t>(layout.bits) + 7) /
         8;
}

void TiffChunkColours(const TiffLayout& layout, const std::vector<const std::uint8_t*>& planes,
                      int width, int height, Colour* to) {
  const bool plain8 = layout.bits == 8 && !layout.separate && !layout.palette && layout.alpha < 0 &&
                      !layout.minIsWhite;
  if (!plain8 || (layout.colours == 3 && layout.samples < 3)) {
    TiffChunkColoursBySample(layout, planes, width, height, to);
    return;
  }
  // Each pixel's first samples are its colours, 8 bits each, and rows
  // follow each other without padding.
  const std::size_t step = static_cast<std::size_t>(layout.samples);
  const std::uint8_t* from = planes[0];
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (layout.colours == 3) {
    for (std::size_t k = 0; k < count; ++k, from += step) {
      to[k] = RgbColour(from[0], from[1], from[2]);
    }
  } else {
    for (std::size_t k = 0; k < count; ++k, from += step) {
      to[k] = RgbColour(from[0], from[0], from[0]);
    }
  }
}

void TiffChunkColoursBySample(const TiffLayout& layout,
                              const std::vector<const std::uint8_t*>& planes, int width, int height,
                              Colour* to) {
  const std::size_t rowBytes = TiffRowBytes(layout, width);
  const unsigned maxValue = (1u << layout.bits) - 1u;
  // Red's length bounds the index for all three maps, so green and blue must be no shorter.
  const std::size_t entries = layout.colormap[0].size();
  for (int y = 0; y < height; ++y) {
    // Where sample s of pixel x lies: its plane's row and its index there.
    const auto sample = [&](int x, int s) {
      if (layout.separate) {
        return SampleAt(planes[static_cast<std::size_t>(s)] + y * rowBytes,
                        static_cast<std::size_t>(x), layout.bits);
      }
      return SampleAt(planes[0] + y * rowBytes,
                      static_cast<std::size_t>(x) * static_cast<std::size_t>(layout.samples) +
                          static_cast<std::size_t>(s),
                      layout.bits);
    };
    Colour* row = to + static_cast<std::ptrdiff_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      std::uint8_t rgb[3];
      if (layout.palette) {
        // The raw index is used unscaled, since it is a position and not a brightness.
        const unsigned index = sample(x, 0);
        for (int c = 0; c < 3; ++c)
          rgb[c] = index < entries ? From16(layout.colormap[c][index]) : 0;
      } else if (layout.colours == 1) {
        unsigned v = sample(x, 0);
        // Inverted in the sample's own range, before scaling: a 4-bit 3 becomes 12, then 204.
        if (layout.minIsWhite) v = maxValue - v;
        rgb[0] = rgb[1] = rgb[2] = To8(v, layout.bits);
      } else {
        for (int c = 0; c < 3; ++c) rgb[c] = To8(sample(x, c), layout.bits);
      }
      if (layout.alpha >= 0) {
        // Alpha is scaled like the colours because OverWhite expects both in 0 to 255.
        const std::uint8_t a = To8(sample(x, layout.alpha), layout.bits);
        for (std::uint8_t& c : rgb) c = OverWhite(c, a, layout.associated);
      }
      row[x] = RgbColour(rgb[0], rgb[1], rgb[2]);
    }
  }
}
