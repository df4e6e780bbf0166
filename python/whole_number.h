// Whole-number arguments that C++ keeps in an int: any Python integer (or
// object with __index__) is read exactly, so that a value past the int's range
// is a ValueError naming the range, as a value below it is, never a TypeError
// or a silent wrap.
#pragma once
#include <pybind11/pybind11.h>

// `value` from `least` to 2147483647; TypeFault for what is not a whole
// number, ValueFault "<name> must be from <least> to 2147483647, not <value>"
// otherwise. Call with the GIL held.
int WholeNumberFrom(pybind11::handle value, const char* name, int least);
