#include "box_formats.h"

#include <cmath>
#include <numbers>

BoxCorners EdgeDepthCorners(double X1, double Y1, double X2, double Y2, double depth) {
  const double length = std::sqrt((X1 - X2) * (X1 - X2) + (Y1 - Y2) * (Y1 - Y2));
  // The unit normal toward the square, (Y2 - Y1, X1 - X2) / length: the top
  // side turned a quarter clockwise as seen. depth / length is exactly 1 for
  // the square, whose corners then stay whole numbers. Coinciding presses
  // give four coinciding corners, a box of zero area.
  const double scale = length > 0 ? depth / length : 0;
  const double nx = (Y2 - Y1) * scale, ny = (X1 - X2) * scale;
  return {BoxPoint{X2, Y2}, BoxPoint{X1, Y1}, BoxPoint{X1 + nx, Y1 + ny},
          BoxPoint{X2 + nx, Y2 + ny}};
}

BoxCorners QuadCorners(const double (&xy)[8]) {
  return {BoxPoint{xy[0], xy[1]}, BoxPoint{xy[2], xy[3]}, BoxPoint{xy[4], xy[5]},
          BoxPoint{xy[6], xy[7]}};
}

namespace {

constexpr struct {
  AngleConvention convention;
  std::string_view name;
} kConventions[] = {
    {AngleConvention::OpenCv, "opencv"},
    {AngleConvention::CcwDegrees, "ccw-degrees"},
    {AngleConvention::CwRadians, "cw-radians"},
};

}  // namespace

std::optional<AngleConvention> AngleConventionNamed(std::string_view name) {
  for (const auto& entry : kConventions) {
    if (entry.name == name) return entry.convention;
  }
  return std::nullopt;
}

std::string_view AngleConventionName(AngleConvention convention) {
  for (const auto& entry : kConventions) {
    if (entry.convention == convention) return entry.name;
  }
  return {};
}

std::string AngleConventionChoices() {
  std::string choices;
  for (const auto& entry : kConventions) {
    if (!choices.empty()) choices += '|';
    choices += entry.name;
  }
  return choices;
}

BoxCorners RectCorners(double cx, double cy, double w, double h, double angle,
                       AngleConvention convention) {
  // (ux, uy): the box's own x axis on the picture, y down.
  double ux = 0, uy = 0;
  switch (convention) {
    case AngleConvention::OpenCv: {
      const double r = angle * (std::numbers::pi / 180.0);
      ux = std::cos(r), uy = std::sin(r);
      break;
    }
    case AngleConvention::CcwDegrees: {
      const double r = angle * (std::numbers::pi / 180.0);
      ux = std::cos(r), uy = -std::sin(r);
      break;
    }
    case AngleConvention::CwRadians: ux = std::cos(angle), uy = std::sin(angle); break;
  }
  // Its own y axis, a quarter turn clockwise as seen: (-uy, ux).
  const double wx = 0.5 * w * ux, wy = 0.5 * w * uy;
  const double hx = -0.5 * h * uy, hy = 0.5 * h * ux;
  return {BoxPoint{cx - wx - hx, cy - wy - hy}, BoxPoint{cx + wx - hx, cy + wy - hy},
          BoxPoint{cx + wx + hx, cy + wy + hy}, BoxPoint{cx - wx + hx, cy - wy + hy}};
}
