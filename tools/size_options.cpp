/*
 * Turns the text of each size option into a checked value or throws UsageError quoting that text.
 * Only ParseSizeOption writes into the caller's BoxOutput; the others return the value for the
 * caller to store. Sizes and scales are also tried against the block limit, through a BoxOutput
 * that holds just that option.
 */
#include "size_options.h"

#include <charconv>
#include <cmath>

#include "box_request.h"
#include "geometry/rotation.h"
#include "imaging/shown_name.h"
#include "usage_error.h"

namespace {

// A whole number of pixels, or nothing for text that is not one.
std::optional<std::int64_t> Whole(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that doesn't fit, so "12px" fails on ptr and a number
  // too big for 64 bits fails on ec. "-5" does parse, which is why callers test for values below
  // 1.
  if (text.empty() || ptr != end || ec != std::errc()) return std::nullopt;
  return value;
}

// The option and its value when the output they ask for is over the block
// limit for every box.
void CheckLimit(const std::string& option, const std::string& text, const BoxOutput& output) {
  // Only the presence of a fault counts; its own text is dropped for one that names the option.
  if (BoxOutputFault(output)) {
    throw UsageError{option + " " + ShownName(text) + " is over the block limit of " +
                     std::to_string(kMaxBlockSamples / 1'000'000) + " megasamples"};
  }
}

}  // namespace

void ParseSizeOption(BoxOutput& output, const std::string& text) {
  // Splits at the first x: "640x480" gives 640 and 480, while "640x480x2" leaves "480x2", which
  // Whole refuses. A capital X is not a separator.
  const std::size_t x = text.find('x');
  const std::optional<std::int64_t> w =
      x == std::string::npos ? std::nullopt : Whole(text.substr(0, x));
  const std::optional<std::int64_t> h =
      x == std::string::npos ? std::nullopt : Whole(std::string_view(text).substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1) {
    throw UsageError{"--size takes WIDTHxHEIGHT, two whole numbers of pixels from 1 up, not '" +
                     ShownName(text) + "'"};
  }
  output.rule = BoxSizeRule::Exact;
  output.width = *w;
  output.height = *h;
  // The output is already changed when this throws, so a caller that catches the error must not go
  // on using it.
  CheckLimit("--size", text, output);
}

std::int64_t ParseSideOption(const std::string& option, const std::string& text) {
  const std::optional<std::int64_t> n = Whole(text);
  if (!n || *n < 1) {
    throw UsageError{option + " takes a whole number of pixels from 1 up, not '" + ShownName(text) +
                     "'"};
  }
  // Judged under the Width rule whichever option was named.
  CheckLimit(option, text, BoxOutput{.rule = BoxSizeRule::Width, .width = *n});
  return *n;
}

double ParseScaleOption(const std::string& text) {
  const std::optional<double> scale = BoxNumber(text);
  // Written as !(> 0) so that NaN is refused too; isfinite then stops infinity.
  if (!scale || !(*scale > 0) || !std::isfinite(*scale)) {
    throw UsageError{"--scale takes a number above 0, not '" + ShownName(text) + "'"};
  }
  CheckLimit("--scale", text, BoxOutput{.rule = BoxSizeRule::Scale, .scale = *scale});
  return *scale;
}

bool ParseAntialiasOption(const std::string& text) {
  if (text == "auto") return true;
  if (text == "off") return false;
  throw UsageError{"--antialias takes auto or off, not '" + ShownName(text) + "'"};
}

// Returns true or throws, never false.
bool ParseCornersOption(const std::string& text) {
  if (text == "opencv") return true;
  throw UsageError{"--corners takes opencv, not '" + ShownName(text) + "'"};
}
