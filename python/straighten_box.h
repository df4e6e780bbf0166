// straighten and straighten_many for boxes (box_format= other than "edge")
// and for edge blocks at a scale, straighten_many's padded batches, and the
// geometry return_geometry= adds to either kind of block.
#pragma once
#include <optional>
#include <string>

#include <pybind11/numpy.h>

#include "box_args.h"

pybind11::object StraightenBox(pybind11::handle picture, pybind11::handle box,
                               pybind11::handle fill, const std::string& channelOrder,
                               const std::string& interpolation, const BoxArgs& args,
                               bool returnGeometry);

pybind11::object StraightenBoxes(pybind11::handle picture, pybind11::handle boxes,
                                 pybind11::handle fill, pybind11::handle threads,
                                 const std::string& channelOrder, const std::string& interpolation,
                                 const BoxArgs& args, bool returnGeometry,
                                 pybind11::handle padTo = pybind11::none());

// The geometry of the edge blocks of `edges` (one edge, or many when `many`)
// on `picture`: a dict, or a list of them.
pybind11::object EdgeBlockGeometry(pybind11::handle picture, pybind11::handle edges, bool many);
