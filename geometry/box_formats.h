// The box formats people hand over, each turned into corners p0 .. p3 (box.h)
// by one documented rule. Formed in double precision; angles in degrees use
// the true pi, since no window factor is involved. Depends on box.h only.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "box.h"

// The picked edge from press (X1, Y1) to press (X2, Y2), y down, and a depth:
// the top side runs from the second press (p0) to the first (p1), and the box
// extends `depth` pixels toward the side the edge's square lies on. With the
// depth the edge's length, the corners are that square's.
BoxCorners EdgeDepthCorners(double X1, double Y1, double X2, double Y2, double depth);

// Four corners, top-left first, then clockwise as seen on the picture.
BoxCorners QuadCorners(const double (&xy)[8]);

enum class AngleConvention {
  OpenCv,      // cv2.RotatedRect: degrees, w along (cos a, sin a), y down
  CcwDegrees,  // counter-clockwise degrees as seen, w along (cos a, -sin a)
  CwRadians,   // xywhr: radians, w along (cos r, sin r), y down
};

std::optional<AngleConvention> AngleConventionNamed(std::string_view name);
std::string_view AngleConventionName(AngleConvention convention);
// "opencv|ccw-degrees|cw-radians", for help and messages.
std::string AngleConventionChoices();

// A rotated rectangle, centre (cx, cy), w along its own x axis: p0 .. p1 is
// the side along w that the box's own -y direction points to (the top as the
// box stands upright), so the output is w wide and h high.
BoxCorners RectCorners(double cx, double cy, double w, double h, double angle,
                       AngleConvention convention);
