// The threads= argument of every function that makes blocks, read in one
// place: how many threads a call may run, never more than it has work for, so
// that no value, however large, starts or reserves room for more threads than
// there are blocks (or rows) to make.
#pragma once
#include <cstddef>

#include <pybind11/pybind11.h>

// None: one per processor; else a whole number from 1 to 2147483647. Either
// is capped at `work` (at least 1). Throws TypeFault for what is not a whole
// number or None, ValueFault for one out of that range. Call with the GIL held.
unsigned ThreadCount(pybind11::handle threads, std::size_t work);
