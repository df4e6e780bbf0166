// The picked edge's direction as "test" reports it: degrees of the vector from
// the second point to the first, a double that is never rounded to a single,
// and its text in whole degrees.
#pragma once
#include <string>

#include "float_point.h"

// Coinciding points report the atan2 domain error and give a positive NaN.
double EdgeDirection(FloatPoint first, FloatPoint second, float radToDegFactor);

// "%.0f": nearest whole number, ties to even, "-" on every negative value (so
// -0.3 gives "-0"); a NaN is "+NAN" or "-NAN" by its sign bit, never "nan".
std::string DirectionText(double degrees);
