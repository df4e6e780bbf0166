/*
 * Turns key steps and typed text into a depth from 0 up, writes a depth as text, and builds the
 * box that a depth makes on two picked points.
 */
#include "box_depth.h"

#include <charconv>
#include <cmath>

#include "geometry/box_formats.h"
#include "geometry/press.h"

double SteppedDepth(double depth, double step) { return std::max(0.0, depth + step); }

std::optional<double> DepthFromText(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(' ');
  double value = 0;
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
  // from_chars stops at the first character it cannot use, so "7.5x" leaves ptr short of end and
  // is refused. It does read "inf" and "nan", which isfinite turns away.
  if (ec != std::errc() || ptr != end || !std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

std::string DepthText(double depth) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, depth);
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

BoxCorners DepthBoxCorners(FloatPoint first, FloatPoint second, double depth, int pictureHeight) {
  const PicturePress a = PressFromPoint(first, pictureHeight);
  const PicturePress b = PressFromPoint(second, pictureHeight);
  return EdgeDepthCorners(static_cast<double>(a.X), static_cast<double>(a.Y),
                          static_cast<double>(b.X), static_cast<double>(b.Y), depth);
}
