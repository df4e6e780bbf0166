// Edges as the module takes them: four finite numbers (x1, y1, x2, y2), two
// presses in the picture's pixels (column, and row from the top), turned into
// points and a rotation by the tool's own arithmetic. Whole presses give
// exactly the tool's points; fractional ones go through the same steps.
#pragma once
#include <array>
#include <vector>

#include <pybind11/pybind11.h>

#include "geometry/float_point.h"
#include "geometry/rotation.h"

using Presses = std::array<double, 4>;

// Any sequence of four numbers. Throws TypeFault for what is not one, and
// ValueFault for a press that is not finite or lies outside the 32-bit range
// the tool accepts.
Presses EdgePresses(pybind11::handle edge);
// A (K, 4) array of numbers or any sequence of such rows; a fault names the
// row's index.
std::vector<Presses> EdgeRows(pybind11::handle edges);

// x from the column; y = height - row, formed exactly and then rounded to a
// single, as PointFromPress does for whole presses.
FloatPoint PointFromPresses(double column, double row, long long height);

struct PlacedEdge {
  FloatPoint first;
  FloatPoint second;
  Rotation rotation;
};

// The points and the rotation, derived with the program's own angle factors.
// Coinciding presses warn with the domain error's RuntimeWarning. Needs the GIL.
PlacedEdge PlaceEdge(const Presses& presses, long long height);
// The radians-per-degree factor the rotation's angle goes with.
float DegToRad();
