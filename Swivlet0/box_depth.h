// The depth of the rectangle on the picked edge: 0 (the edge block, as
// "rotate" has always painted it) or a number of picture pixels, stepped by
// the ] and [ keys and typed into the depth field; and the box it makes of
// the two picked points, as swivlet-rotate --depth makes it of the presses.
#pragma once
#include <optional>
#include <string>

#include "geometry/box.h"
#include "geometry/float_point.h"

// The depth after a step (+-1, +-10): never below 0.
double SteppedDepth(double depth, double step);

// A typed depth: a finite number from 0 up, spaces around it allowed.
std::optional<double> DepthFromText(const std::string& text);
// The depth as the field shows it and the command line takes it: the
// shortest text that reads back as the same number ("12", "7.5").
std::string DepthText(double depth);

// The box on the edge from `first` to `second` (the window's points, y up)
// of a picture pictureHeight rows high, `depth` deep.
BoxCorners DepthBoxCorners(FloatPoint first, FloatPoint second, double depth, int pictureHeight);
