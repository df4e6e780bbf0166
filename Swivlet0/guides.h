// What the guides show for the picked points: a mark numbered 1 or 2 for each
// point that a press has set since the picture was loaded, and once both are
// set, the square that "rotate" straightens (its first side the picked edge,
// from the first point to the second, the square to its left), or with a
// depth above 0 the rectangle that deep on the edge (box_depth.h).
#pragma once
#include "geometry/float_point.h"
#include "platform/guide_layer.h"

GuideLayer GuidesFor(bool firstSet, bool secondSet, FloatPoint first, FloatPoint second,
                     int pictureHeight, double depth = 0);
