// block_info: what swivlet-rotate --info prints for an edge on a picture of a
// given size, as a dict of the same fields.
#pragma once
#include <pybind11/pybind11.h>

pybind11::dict BlockInfo(pybind11::handle width, pybind11::handle height, pybind11::handle edge);
