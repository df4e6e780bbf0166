// The fill= argument of the file functions, whose blocks are 8-bit RGB: the
// forms straighten takes for a uint8 RGB picture, and the colour names of
// swivlet-rotate --fill besides.
#pragma once
#include <pybind11/pybind11.h>

#include "geometry/block_sampling.h"
#include "picture_array.h"

// None: red; a number: every channel; one value per channel, in the blocks'
// channel `order`; "transparent": blocks with alpha, 0 outside; "#RRGGBB" or
// "RRGGBB" as the tool takes them. Throws TypeFault or ValueFault.
OutsideFill ReadOutsideFill(pybind11::handle fill, ChannelOrder order);
