// pad_to=: blocks of one height laid in one (K, H, W, C) array, each padded
// on the right with the fill, and the widths used; the maps squeezed to W
// beforehand, so no block is cut.
#pragma once
#include <cstddef>
#include <vector>

#include <pybind11/numpy.h>

#include "box_args.h"

// pad_to's width, 0 for "max"; ValueFault unless out_height= is given. A
// width caps args' out_max_width.
int ReadPadTo(pybind11::handle padTo, BoxArgs& args);

// (batch, widths): `blocks` (arrays of `height` rows of `pixel.size()` bytes
// a pixel, or None, whose slot is all fill and width 0) in slots `width`
// wide, 0 for the widest block's. Needs the GIL.
pybind11::tuple PadBlocks(const pybind11::list& blocks, int width, int height,
                          const std::vector<std::byte>& pixel, const pybind11::dtype& dtype,
                          int channels);
