// block_info: what swivlet-rotate --info prints for an edge or a box on a
// picture of a given size, as a dict of the same fields.
#pragma once
#include <cstdint>
#include <optional>

#include <pybind11/pybind11.h>

#include "box_args.h"
#include "press_edge.h"

// For a box (args other than the edge block): "orientation", "picture",
// "page", "box" ({"corners", "size", "matrix"}, as --info prints it) and
// "inside".
pybind11::dict BlockInfo(pybind11::handle width, pybind11::handle height, pybind11::handle edge,
                         int page, const BoxArgs& args);

// A box's "box" field: "corners", "size" and "matrix", as --info prints them.
pybind11::dict BoxFields(const BoxCorners& corners, const BoxMap& map);

// The --info fields of a placed edge; an inside count not known (a block over
// the limit is not counted) is None, as the tool prints null; "page" is the
// picture's page, as the tool prints it.
pybind11::dict InfoFields(const PlacedEdge& placed, std::optional<std::int64_t> inside, int page);
