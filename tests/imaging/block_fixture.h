// Blocks for the writers' tests: photographic-like colour words (smooth
// shading and grain) with pure red areas, as straightened blocks have, made
// row by row like the painter's bands.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/write/block_rows.h"

inline std::uint32_t FixtureColour(int x, int y, int width, int height) {
  // Red beyond a tilted line near the right edge, as off-picture samples.
  if (3 * (x - width + width / 5) > y - height / 2) return 0x000000FFu;
  std::uint32_t hash =
      static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  hash ^= hash >> 13;
  hash *= 0x5bd1e995u;
  const int grain = static_cast<int>(hash >> 28) - 8;
  const auto channel = [&](int a, int b, int phase) {
    const int v = (x * a + y * b + phase) % 512;
    return static_cast<std::uint32_t>(std::clamp((v < 256 ? v : 511 - v) / 2 + 60 + grain, 0, 255));
  };
  return channel(3, 1, 0) | channel(1, 2, 100) << 8 | channel(2, 3, 300) << 16;
}

inline BlockRows FixtureBlock(int width, int height) {
  return {width, height, [width, height](int first, int last, std::uint32_t* out) {
            for (int y = first; y <= last; ++y)
              for (int x = 0; x < width; ++x) *out++ = FixtureColour(x, y, width, height);
          }};
}

// The whole block as RGB triples.
inline std::vector<std::uint8_t> FixtureRgb(int width, int height) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = FixtureColour(x, y, width, height);
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c >> 16)});
    }
  }
  return rgb;
}
