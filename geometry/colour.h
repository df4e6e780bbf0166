// Colours as the drawing surfaces speak them: 0x00BBGGRR, red in the low byte,
// held in 32-bit pixel words whose top byte belongs to the surface's owner.
// Depends on nothing.
#pragma once
#include <cstdint>

using Colour = std::uint32_t;

// The colour bits of a pixel word.
inline constexpr std::uint32_t kColourBits = 0x00FFFFFFu;
// The top byte set, as images that Qt keeps opaque hold their pixels.
inline constexpr std::uint32_t kOpaqueBits = 0xFF000000u;
// What a read off a surface returns: no colour, since no colour has top bits.
inline constexpr Colour kNoColour = 0xFFFFFFFFu;

// What a sample that falls off the picture is painted with: pure red.
inline constexpr Colour OutsideColour = 255;

constexpr Colour RgbColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<Colour>(red) | static_cast<Colour>(green) << 8 |
         static_cast<Colour>(blue) << 16;
}
