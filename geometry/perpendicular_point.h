// The point on the perpendicular bisector of the edge P-Q, on its left (seen on
// screen, going from P to Q), at k/2 times the edge length from its midpoint:
// k = 1 gives the centre of the square on the edge, k = 2 the apex of the
// triangle "test" draws. Pure arithmetic.
#pragma once
#include "float_point.h"

FloatPoint PerpendicularPoint(FloatPoint P, FloatPoint Q, float k);
