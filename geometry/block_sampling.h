// How a block's samples take their colour from the picture (the sampling
// rule) and what the samples off the picture show (the outside fill). The
// window's block is always nearest and red; the command-line tool and the
// Python module let the user choose. Depends on the standard library only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "interpolation.h"

// What the samples off the picture show: a colour (0x00BBGGRR), or nothing,
// in which case the block gets an alpha channel, opaque inside.
struct OutsideFill {
  std::uint32_t colour = 255;  // pure red, as the window paints it
  bool transparent = false;

  bool operator==(const OutsideFill&) const = default;
};

// The words a painter writes for a fill: `fixedBits` is set in every inside
// sample's word (an opaque alpha with a transparent fill) and `outside` is the
// whole word of every sample off the picture.
struct FillWords {
  std::uint32_t fixedBits = 0;
  std::uint32_t outside = 0;
};
FillWords WordsOfFill(const OutsideFill& fill);

struct BlockSampling {
  Interpolation interpolation = Interpolation::Nearest;
  OutsideFill fill;
};

// "nearest", "bilinear" or "bicubic".
std::string_view InterpolationName(Interpolation rule);
std::optional<Interpolation> InterpolationNamed(std::string_view name);
// "nearest|bilinear|bicubic", for help and messages.
std::string InterpolationChoices();

// "#RRGGBB" or "RRGGBB" (hex digits of either case), or "transparent".
std::optional<OutsideFill> OutsideFillNamed(std::string_view text);
// "#RRGGBB" in capitals, or "transparent".
std::string OutsideFillName(const OutsideFill& fill);

// How many pixels beyond the nearest rule's pixel a rule's taps reach, on
// every side: the margin a reader must decode around the nearest rectangle.
int TapReach(Interpolation rule);
