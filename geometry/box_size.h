// A box's output size: its own by the box rule, or the one the size options
// ask for (an exact size, a height or width with the other side following the
// box's aspect, or a scale), and how many samples each output pixel averages
// when the map shrinks. Depends on the standard library only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// An output size in 64 bits: judged against the block limit before it is
// used as an int. INT64_MAX for a side that does not fit.
struct BoxSize {
  std::int64_t width = 1;
  std::int64_t height = 1;
};

enum class BoxSizeRule {
  Own,     // the box rule's W0 x H0
  Exact,   // width x height, the aspect not kept
  Height,  // height, the width round(height W0 / H0), at most maxWidth if given
  Width,   // width, the height round(width H0 / W0)
  Scale,   // round(scale W0) x round(scale H0)
};

// What shapes a box's output besides its corners and map.
struct BoxOutput {
  BoxSizeRule rule = BoxSizeRule::Own;
  std::int64_t width = 0;     // Exact and Width
  std::int64_t height = 0;    // Exact and Height
  std::int64_t maxWidth = 0;  // Height only; 0 caps nothing
  double scale = 1;           // Scale
  // Each output pixel the mean of the samples its shrinking asks for
  // (BoxAntialiasSamples), instead of one sample.
  bool antialias = false;
  // OpenCV's corners: pixel centres at whole numbers on both sides, the
  // output's corners at (0, 0), (W, 0), (W, H), (0, H), and W0 x H0 the
  // longer sides' lengths truncated (at least 1).
  bool opencvCorners = false;
};

// The output size the rule gives for a box whose own size is `own`; each side
// at least 1, halves rounding away from zero, INT64_MAX for one that does
// not fit.
BoxSize SizedOutput(BoxSize own, const BoxOutput& output);

// Why the size options cannot size any box, as the end of a one-line message
// (a side or scale that is not a number above 0, a size over the block
// limit, a cap without a height), or nothing.
std::optional<std::string> BoxOutputFault(const BoxOutput& output);

// The samples along an axis whose output pixel covers `stretch` picture
// pixels: ceil(stretch - 0.01), at least 1 and at most 16.
int BoxAntialiasSamples(double stretch);
