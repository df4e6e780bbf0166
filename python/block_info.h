// block_info: what swivlet-rotate --info prints for an edge or a box on a
// picture of a given size, as a dict of the same members; and those members
// as every edge's record of the module holds them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <pybind11/pybind11.h>

#include "box_args.h"
#include "geometry/block_sampling.h"
#include "press_edge.h"

// For a box (args other than the edge block): "orientation", "picture",
// "page", "box" ({"corners", "size", "matrix"}, as --info prints it) and
// "inside".
pybind11::dict BlockInfo(pybind11::handle width, pybind11::handle height, pybind11::handle edge,
                         int page, const std::string& interpolation, pybind11::handle fill,
                         const BoxArgs& args);

// Adds the members that say how a block is sampled and of what picture, in
// the order --info prints them: "interpolation", "fill", "orientation" (the
// Exif orientation applied, 1 to 8) and "picture" ({"width", "height"}, the
// shown size).
void AddPictureFields(pybind11::dict& info, const BlockSampling& sampling, int orientation,
                      int width, int height);

// A box's "box" member: "corners", "size" and "matrix", as --info prints them.
pybind11::dict BoxFields(const BoxCorners& corners, const BoxMap& map);

// The --info fields of a placed edge; an inside count not known (a block over
// the limit is not counted) is None, as the tool prints null; "page" is the
// picture's page, as the tool prints it.
pybind11::dict InfoFields(const PlacedEdge& placed, std::optional<std::int64_t> inside, int page);
