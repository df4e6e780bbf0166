/*
 * Passes a request's numbers to the geometry call for its kind, and reads warp names and numbers
 * from text, returning nullopt for text that does not fit.
 */
#include "box_request.h"

#include <charconv>

int BoxNumberCount(BoxKind kind) {
  switch (kind) {
    case BoxKind::Edge: return 4;
    case BoxKind::EdgeDepth: return 5;
    case BoxKind::Quad: return 8;
    case BoxKind::Rect: return 5;
  }
  return 0;
}

BoxCorners CornersOf(const BoxRequest& r) {
  const std::array<double, 8>& n = r.numbers;
  switch (r.kind) {
    case BoxKind::Quad: {
      const double xy[8] = {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]};
      return QuadCorners(xy);
    }
    case BoxKind::Rect: return RectCorners(n[0], n[1], n[2], n[3], n[4], r.convention);
    // BoxKind::Edge must not get here: it would be taken as a box with numbers[4], 0 unless set,
    // as its depth.
    default: return EdgeDepthCorners(n[0], n[1], n[2], n[3], n[4]);
  }
}

BoxWarp DefaultWarp(BoxKind kind) {
  return kind == BoxKind::Quad ? BoxWarp::Perspective : BoxWarp::Affine;
}

std::optional<BoxWarp> BoxWarpNamed(std::string_view name) {
  if (name == "affine") return BoxWarp::Affine;
  if (name == "perspective") return BoxWarp::Perspective;
  return std::nullopt;
}

std::optional<double> BoxNumber(std::string_view text) {
  // from_chars takes no leading '+'.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // Without this test "+-5" would lose its plus and be read as -5.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be used up: "1.5x" stops at the x and is refused.
  if (text.empty() || ptr != end || ec != std::errc()) {
    return std::nullopt;
  }
  return value;
}
