// How a TIFF's decoded samples become 0x00BBGGRR pixels, for every layout the
// reader takes: grey (black or white at 0), palette, RGB, each with or without
// alpha, 1, 2, 4, 8 or 16 bits, samples interleaved or one plane each. Grey
// below 8 bits is stretched (v x 255 / (2^bits - 1)); 16-bit samples and
// palette entries become round(v x 255 / 65535); alpha, associated or not, is
// laid over white on the 8-bit values. Depends on geometry's colours only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/colour.h"

struct TiffLayout {
  int bits = 8;             // per sample: 1, 2, 4, 8 or 16
  int samples = 1;          // per pixel, alpha and extra samples included
  int colours = 1;          // 1: grey or a palette index; 3: red, green, blue
  int alpha = -1;           // the alpha sample's index, or -1
  bool associated = false;  // colours already multiplied by alpha
  bool minIsWhite = false;  // grey 0 is white
  bool palette = false;     // the one colour sample indexes `colormap`
  bool separate = false;    // each sample in a plane of its own
  std::array<std::vector<std::uint16_t>, 3> colormap;  // red, green, blue entries
};

// Bytes of one decoded row of `width` pixels in one plane: rows start on a byte.
std::size_t TiffRowBytes(const TiffLayout& layout, int width);

// The width x height chunk whose decoded bytes are planes[0] (interleaved) or
// planes[0 .. samples - 1] (one plane each) to to[y * width + x]. A palette
// index past the colour map's end is black. 8-bit interleaved RGB and grey
// without alpha (what JPEG-tiled slides hold) take a fast path, the same bits
// as TiffChunkColoursBySample's.
void TiffChunkColours(const TiffLayout& layout, const std::vector<const std::uint8_t*>& planes,
                      int width, int height, Colour* to);
// The same for every layout, one sample at a time.
void TiffChunkColoursBySample(const TiffLayout& layout,
                              const std::vector<const std::uint8_t*>& planes, int width, int height,
                              Colour* to);
