/*
 * Splits a name pattern once into literal pieces and fields, then builds names by joining them.
 * The constructor opens a new piece after each field, so pieces_ stays one longer than
 * categoryField_, and Name relies on that. "block-%04d.png" becomes "block-" and ".png" around a
 * field of width 4, and number 7 gives "block-0007.png".
 */
#include "output_pattern.h"

namespace {

// More digits than any number of outputs needs; a wider field is a typing
// slip, not a wish for a thousand-character name.
constexpr int kMaxWidth = 20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

OutputPattern::OutputPattern(const std::string& text, bool categories) {
  bool haveField = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '%') {
      pieces_.back() += text[k];
      continue;
    }
    // A field: %%, %d, %0Nd or (allowed) %c.
    std::size_t end = k + 1;
    if (end < text.size() && text[end] == '%') {
      pieces_.back() += '%';
      k = end;
      continue;
    }
    if (categories && end < text.size() && text[end] == 'c') {
      categoryField_.push_back(true);
      pieces_.emplace_back();
      hasCategory_ = true;
      k = end;
      continue;
    }
    int width = 0;
    if (end < text.size() && text[end] == '0') {
      ++end;
      const std::size_t digits = end;
      // Stopping once the width passes kMaxWidth keeps it from overflowing: "%0999d" stops at 99
      // and is refused below.
      while (end < text.size() && IsDigit(text[end]) && width <= kMaxWidth) {
        width = width * 10 + (text[end] - '0');
        ++end;
      }
      // "%0d" and "%00d" give no usable width; -1 has them refused below.
      if (end == digits || width == 0) width = -1;
    }
    // "%5d" ends here too, since a width is read only after a 0, as does %c when categories are
    // not allowed.
    if (end >= text.size() || text[end] != 'd' || width < 0 || width > kMaxWidth) {
      throw PatternError{"'" + text + "': '" + text.substr(k, end + 1 - k) +
                         "' is not a number field; use %d, %0Nd (N up to " +
                         std::to_string(kMaxWidth) + ") or %% for a percent sign"};
    }
    if (haveField)
      throw PatternError{"'" + text + "': the name pattern has more than one number field"};
    haveField = true;
    width_ = width;
    categoryField_.push_back(false);
    pieces_.emplace_back();
    k = end;
  }
  // A %c field alone does not satisfy this.
  if (!haveField) {
    throw PatternError{"'" + text +
                       "': with --edges the output is a name pattern with a number "
                       "field, such as block-%04d.png"};
  }
}

std::string OutputPattern::Name(long long number, std::string_view category) const {
  std::string digits = std::to_string(number);
  // Longer numbers stay whole: 12345 at width 4 is not cut. The test also keeps the unsigned
  // subtraction from wrapping.
  if (static_cast<int>(digits.size()) < width_) digits.insert(0, width_ - digits.size(), '0');
  std::string name = pieces_[0];
  for (std::size_t k = 0; k < categoryField_.size(); ++k) {
    name += categoryField_[k] ? std::string(category) : digits;
    name += pieces_[k + 1];
  }
  return name;
}
