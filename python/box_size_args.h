// The size keywords as the module takes them: out_size=(W, H), out_height=,
// out_width=, scale=, out_max_width=, antialias= ("auto", "off" or None: auto
// whenever a size is asked for) and corners= (None or "opencv"), read into a
// box's BoxOutput.
#pragma once
#include <pybind11/pybind11.h>

#include "geometry/box_size.h"

struct SizeKeywords {
  pybind11::handle outSize = pybind11::none();
  pybind11::handle outHeight = pybind11::none();
  pybind11::handle outWidth = pybind11::none();
  pybind11::handle scale = pybind11::none();
  pybind11::handle outMaxWidth = pybind11::none();
  pybind11::handle antialias = pybind11::none();
  pybind11::handle corners = pybind11::none();
};

// Throws TypeFault or ValueFault naming the keyword.
BoxOutput ReadBoxOutput(const SizeKeywords& keywords);

// Whether any size keyword but scale= (or corners=) is given: those are for
// boxes only.
bool SizesABoxOnly(const SizeKeywords& keywords);
