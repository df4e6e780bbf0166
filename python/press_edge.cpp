/*
 * Reads edges given as four numbers and places them as points with a rotation. EdgeRows takes many
 * edges, from a numeric array directly or from a sequence through EdgePresses; on both ways every
 * number passes CheckedPress, so a Presses from here holds finite values within int's range.
 * PlaceEdge then flips the rows against the picture's height and derives the rotation from the two
 * points. The angle factors are derived once and shared by PlaceEdge and DegToRad.
 */
#include "press_edge.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <pybind11/numpy.h>

#include "faults.h"
#include "geometry/angle_factors.h"

namespace py = pybind11;

namespace {

// Derived on the first call and kept; C++ makes this initialisation run once even when threads
// meet here.
const AngleFactors& Factors() {
  static const AngleFactors factors = DeriveAngleFactors(SinglePi);
  return factors;
}

// 17 significant digits tell any two doubles apart, so 0.1 shows as 0.10000000000000001. The
// longest such text has 24 characters and fits the buffer.
std::string Shown(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

double CheckedPress(double value) {
  // Tested first, since nan would slip through both range comparisons below.
  if (!std::isfinite(value)) throw ValueFault{"press " + Shown(value) + " is not a finite number"};
  constexpr double kLowest = std::numeric_limits<int>::min();
  constexpr double kHighest = std::numeric_limits<int>::max();
  if (value < kLowest || value > kHighest) {
    throw ValueFault{"press " + Shown(value) + " is out of range (presses are numbers from " +
                     std::to_string(std::numeric_limits<int>::min()) + " to " +
                     std::to_string(std::numeric_limits<int>::max()) + ")"};
  }
  return value;
}

// A number, not a string or anything else numpy or float() would parse.
double PressNumber(py::handle item) {
  if (!PyNumber_Check(item.ptr()) || PyComplex_Check(item.ptr())) {
    throw TypeFault{"a press must be a number, not " + std::string(Py_TYPE(item.ptr())->tp_name)};
  }
  const double value = PyFloat_AsDouble(item.ptr());
  // A press of -1 also gives -1.0, so the error flag tells it from a failure. The kind of error is
  // read before PyErr_Clear, which would erase it.
  if (value == -1.0 && PyErr_Occurred()) {
    // An integer too large for a double is out of any press range.
    const bool overflow = PyErr_ExceptionMatches(PyExc_OverflowError);
    PyErr_Clear();
    if (!overflow) throw TypeFault{"a press must be a number"};
    throw ValueFault{"press " + py::repr(item).cast<std::string>() + " is out of range"};
  }
  return CheckedPress(value);
}

}  // namespace

// The order is column, row, column, row, which PlaceEdge relies on. A numpy row of four numbers is
// a sequence too and is accepted.
Presses EdgePresses(py::handle edge) {
  if (!PySequence_Check(edge.ptr()) || PyUnicode_Check(edge.ptr()) || PyBytes_Check(edge.ptr())) {
    throw TypeFault{"an edge is four numbers (x1, y1, x2, y2), not " +
                    std::string(Py_TYPE(edge.ptr())->tp_name)};
  }
  const py::sequence items = py::reinterpret_borrow<py::sequence>(edge);
  if (items.size() != 4) {
    throw ValueFault{"an edge is four numbers (x1, y1, x2, y2), got " +
                     std::to_string(items.size())};
  }
  Presses presses;
  for (std::size_t k = 0; k < 4; ++k) presses[k] = PressNumber(items[k]);
  return presses;
}

std::vector<Presses> EdgeRows(py::handle edges) {
  std::vector<Presses> rows;
  if (py::isinstance<py::array>(edges)) {
    const py::array array = py::reinterpret_borrow<py::array>(edges);
    const char kind = array.dtype().kind();
    // Signed, unsigned and floating kinds pass; bool, complex, string and object arrays do not,
    // though the cast to double below might convert some of them.
    if (kind != 'i' && kind != 'u' && kind != 'f') {
      throw TypeFault{"edges must hold numbers, not " +
                      py::str(py::handle(array.dtype())).cast<std::string>()};
    }
    if (array.ndim() != 2 || array.shape(1) != 4) {
      throw ValueFault{"edges must have shape (K, 4), not " +
                       py::str(edges.attr("shape")).cast<std::string>()};
    }
    // Converts to doubles in C order, whatever the strides were, so edge k's number m lies at 4 *
    // k + m: edge 2's last number is at 11.
    const auto values =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(edges);
    const double* data = values.data();
    rows.resize(values.shape(0));
    for (std::size_t k = 0; k < rows.size(); ++k) {
      // The lambda writes into rows itself; the 0 is there because Naming hands back what it
      // returns. A fault is named by the edge's index, counted from 0.
      Naming("edge " + std::to_string(k), [&] {
        for (int m = 0; m < 4; ++m) rows[k][m] = CheckedPress(data[4 * k + m]);
        return 0;
      });
    }
    return rows;
  }
  if (!PySequence_Check(edges.ptr()) || PyUnicode_Check(edges.ptr())) {
    throw TypeFault{"edges must be a (K, 4) array or a sequence of edges, not " +
                    std::string(Py_TYPE(edges.ptr())->tp_name)};
  }
  const py::sequence items = py::reinterpret_borrow<py::sequence>(edges);
  rows.reserve(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) {
    rows.push_back(Naming("edge " + std::to_string(k), [&] { return EdgePresses(items[k]); }));
  }
  return rows;
}

// Turns a row counted from one side into a height counted from the other: with height 100, row 30
// gives 70 and row 0 gives 100. The column is just narrowed to float.
FloatPoint PointFromPresses(double column, double row, long long height) {
  // Both are within 32 bits, so the difference of whole presses is exact in
  // a double and is rounded once, as the tool's integer difference is.
  return FloatPoint{static_cast<float>(column),
                    static_cast<float>(static_cast<double>(height) - row)};
}

PlacedEdge PlaceEdge(const Presses& presses, long long height) {
  PlacedEdge placed;
  placed.first = PointFromPresses(presses[0], presses[1], height);
  placed.second = PointFromPresses(presses[2], presses[3], height);
  // Works from the points already rounded to float, so the rotation belongs to the stored points
  // and not to the presses as doubles. Both points must be set before this.
  placed.rotation = RotationFromEdge(placed.first, placed.second, Factors().radToDeg);
  TakeMathWarning();
  return placed;
}

// Comes from the same derived factors as the rotation in PlaceEdge, so the two conversions rest on
// one value of pi.
float DegToRad() { return Factors().degToRad; }
