/*
 * Turns a box's own size and a requested sizing rule into the output's size, explains why a
 * request is refused, and picks how many sub-samples a stretch needs. SizedOutput does not
 * validate the request, so BoxOutputFault should have passed it first. The sizes it derives from
 * the box can still exceed the block limit, as the fault check never sees the box.
 */
#include "box_size.h"

#include <algorithm>
#include <cmath>

#include "rotation.h"

namespace {

// round(value), halves away from zero, at least 1; INT64_MAX beyond 2^62 or
// for a value that is not a number.
std::int64_t RoundedAtLeastOne(double value) {
  // Tested before the cast, which is undefined for a double beyond the integer's range; the
  // negated form also catches a NaN.
  if (!(value < 0x1p62)) return INT64_MAX;
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::round(value)));
}

std::string Megasamples() { return std::to_string(kMaxBlockSamples / 1'000'000) + " megasamples"; }

}  // namespace

BoxSize SizedOutput(BoxSize own, const BoxOutput& o) {
  const double W0 = static_cast<double>(own.width), H0 = static_cast<double>(own.height);
  switch (o.rule) {
    case BoxSizeRule::Exact: return {o.width, o.height};
    case BoxSizeRule::Height: {
      // Keeps the box's proportions: 200 x 60 at height 48 gives 48 * 200 / 60 = 160. A maximum
      // width of 100 then cuts the width alone, squeezing the output sideways.
      std::int64_t width = RoundedAtLeastOne(static_cast<double>(o.height) * W0 / H0);
      if (o.maxWidth > 0) width = std::min(width, o.maxWidth);
      return {width, o.height};
    }
    case BoxSizeRule::Width:
      return {o.width, RoundedAtLeastOne(static_cast<double>(o.width) * H0 / W0)};
    case BoxSizeRule::Scale:
      return {RoundedAtLeastOne(o.scale * W0), RoundedAtLeastOne(o.scale * H0)};
    case BoxSizeRule::Own: break;
  }
  return own;
}

std::optional<std::string> BoxOutputFault(const BoxOutput& o) {
  const auto side = [](std::int64_t n, const char* what) -> std::optional<std::string> {
    if (n < 1) return std::string("the ") + what + " must be a whole number of pixels from 1 up";
    if (n > kMaxBlockSamples) {
      return std::string("the ") + what + " is over the block limit of " + Megasamples();
    }
    return std::nullopt;
  };
  if (o.maxWidth != 0 && o.rule != BoxSizeRule::Height) {
    return std::string("a maximum width goes with a height only");
  }
  switch (o.rule) {
    case BoxSizeRule::Exact:
      if (auto fault = side(o.width, "width")) return fault;
      if (auto fault = side(o.height, "height")) return fault;
      // Dividing avoids an overflowing product, and height is known to be at least 1 by now. Were
      // the limit 100, height 30 would allow width 3 (90) but not 4 (120).
      if (o.width > kMaxBlockSamples / o.height) {
        return std::to_string(o.width) + " x " + std::to_string(o.height) +
               " is over the block limit of " + Megasamples();
      }
      return std::nullopt;
    case BoxSizeRule::Height:
      if (auto fault = side(o.height, "height")) return fault;
      // Only 0 means no maximum, so a negative one reaches the check and is refused.
      if (o.maxWidth != 0) return side(o.maxWidth, "maximum width");
      return std::nullopt;
    case BoxSizeRule::Width: return side(o.width, "width");
    case BoxSizeRule::Scale:
      // A scale whose output has more pixels than the block limit fails as a
      // box over the limit; one that could never fit is refused here.
      if (!(o.scale > 0) || !std::isfinite(o.scale)) {
        return std::string("the scale must be a number above 0");
      }
      if (o.scale > static_cast<double>(kMaxBlockSamples)) {
        return std::string("the scale is over the block limit of ") + Megasamples();
      }
      return std::nullopt;
    case BoxSizeRule::Own: break;
  }
  return std::nullopt;
}

// The 0.01 lets a stretch barely above a whole number keep the lower count: 1.005 takes 1 sample,
// 2.3 takes 3. The cap of 16 is applied before the cast, so a huge stretch cannot overflow it.
int BoxAntialiasSamples(double stretch) {
  const double s = std::ceil(stretch - 0.01);
  if (!(s > 1)) return 1;  // a NaN takes one sample too
  return s >= 16 ? 16 : static_cast<int>(s);
}
