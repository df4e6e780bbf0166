// How a whole-decoding library's samples become 8-bit pixels: deeper samples
// scaled as round(v x 255 / max), straight (unassociated) alpha laid over
// white on the 8-bit values. Depends on geometry's colours only.
#pragma once
#include <cstdint>

#include "geometry/colour.h"

// round(v x 255 / max) for 0 <= v <= max; max is odd (2^bits - 1), so no
// value falls halfway.
constexpr std::uint8_t ScaledSample(std::uint32_t v, std::uint32_t max) {
  return static_cast<std::uint8_t>((v * 255u + max / 2) / max);
}

constexpr std::uint8_t SampleOverWhite(std::uint8_t c, std::uint8_t a) {
  return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
}

constexpr Colour RgbaOverWhite(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return RgbColour(SampleOverWhite(r, a), SampleOverWhite(g, a), SampleOverWhite(b, a));
}
