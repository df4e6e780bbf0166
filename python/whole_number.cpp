/*
 * Reads a Python integer, or an object with __index__, into an int and reports a wrong type or
 * range as a fault.
 */
#include "whole_number.h"

#include <limits>
#include <string>

#include "faults.h"

namespace py = pybind11;

int WholeNumberFrom(py::handle value, const char* name, int least) {
  if (!PyIndex_Check(value.ptr())) {
    throw TypeFault{std::string(name) + " must be a whole number, not " +
                    Py_TYPE(value.ptr())->tp_name};
  }
  const auto whole = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!whole) throw py::error_already_set();
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
  // On overflow the call returns -1 and sets only the flag, so the flag is tested too. The message
  // prints the Python integer, which is exact at any size.
  if (overflow != 0 || number < least || number > std::numeric_limits<int>::max()) {
    throw ValueFault{std::string(name) + " must be from " + std::to_string(least) +
                     " to 2147483647, not " + py::str(whole).cast<std::string>()};
  }
  return static_cast<int>(number);
}
