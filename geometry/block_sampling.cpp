/*
 * Translates sampling rules and outside fills between their text forms and the values painters
 * use. One table serves both directions of the rule names and the list of choices, so these cannot
 * disagree. Fills are parsed to a colour with red in the low byte, printed back in the same order,
 * and turned into words for the painter.
 */
#include "block_sampling.h"

#include <array>
#include <cstdio>

#include "colour.h"

namespace {

constexpr std::array<std::pair<Interpolation, std::string_view>, 3> kRules = {{
    {Interpolation::Nearest, "nearest"},
    {Interpolation::Bilinear, "bilinear"},
    {Interpolation::Bicubic, "bicubic"},
}};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view InterpolationName(Interpolation rule) {
  for (const auto& [r, name] : kRules) {
    if (r == rule) return name;
  }
  return "nearest";
}

std::optional<Interpolation> InterpolationNamed(std::string_view name) {
  for (const auto& [rule, n] : kRules) {
    if (n == name) return rule;
  }
  return std::nullopt;
}

std::string InterpolationChoices() {
  std::string choices;
  for (const auto& [rule, name] : kRules) {
    if (!choices.empty()) choices += '|';
    choices += name;
  }
  return choices;
}

std::optional<OutsideFill> OutsideFillNamed(std::string_view text) {
  if (text == "transparent") return OutsideFill{0, true};
  // A lone "#" becomes empty here and fails the length test below.
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  int rgb[3];
  for (int k = 0; k < 3; ++k) {
    const int high = HexDigit(text[2 * k]), low = HexDigit(text[2 * k + 1]);
    // HexDigit's -1 must be caught before the two digits are combined.
    if (high < 0 || low < 0) return std::nullopt;
    rgb[k] = high * 16 + low;
  }
  // The first pair goes lowest: "#FF8000" gives 255, 128, 0 and so 0x000080FF.
  return OutsideFill{static_cast<std::uint32_t>(rgb[0] | rgb[1] << 8 | rgb[2] << 16), false};
}

std::string OutsideFillName(const OutsideFill& fill) {
  if (fill.transparent) return "transparent";
  // Seven characters and the terminating null.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", fill.colour & 0xFF, fill.colour >> 8 & 0xFF,
                fill.colour >> 16 & 0xFF);
  return text;
}

int TapReach(Interpolation rule) {
  switch (rule) {
    case Interpolation::Bilinear: return 1;
    case Interpolation::Bicubic: return 2;
    default: return 0;
  }
}

// The colour is ignored when the fill is transparent.
FillWords WordsOfFill(const OutsideFill& fill) {
  if (fill.transparent) return {.fixedBits = kOpaqueBits, .outside = 0};
  return {.fixedBits = 0, .outside = fill.colour & kColourBits};
}
