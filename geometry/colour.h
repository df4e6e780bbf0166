// Colours as the drawing surfaces speak them: 0x00BBGGRR, red in the low byte.
// Depends on nothing.
#pragma once
#include <cstdint>

using Colour = std::uint32_t;

// What a sample that falls off the picture is painted with: pure red.
inline constexpr Colour OutsideColour = 255;
