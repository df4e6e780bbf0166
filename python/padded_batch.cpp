/*
 * Settles a padded width and lays blocks of one height into one array. ReadPadTo gives the width
 * that PadBlocks takes, where 0 stands for the widest block's, and lowers the box's width cap to
 * match. PadBlocks measures the blocks, fixes the slot width, then writes each row's pixels
 * followed by fill.
 */
#include "padded_batch.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "faults.h"
#include "whole_number.h"

namespace py = pybind11;

int ReadPadTo(py::handle padTo, BoxArgs& args) {
  if (args.output.rule != BoxSizeRule::Height) {
    throw ValueFault{"pad_to= pads blocks of one height to one width: it goes with out_height="};
  }
  if (py::isinstance<py::str>(padTo)) {
    if (py::cast<std::string>(padTo) != "max") {
      throw ValueFault{"pad_to must be a width or \"max\", not " +
                       py::repr(padTo).cast<std::string>()};
    }
    return 0;
  }
  const int width = WholeNumberFrom(padTo, "pad_to", 1);
  // A block wider than the padded width is squeezed to it.
  if (args.output.maxWidth == 0 || args.output.maxWidth > width) args.output.maxWidth = width;
  return width;
}

// Each block must have `height` rows and be no wider than a given `width`: the copy takes both as
// settled.
py::tuple PadBlocks(const py::list& blocks, int width, int height,
                    const std::vector<std::byte>& pixel, const py::dtype& dtype, int channels) {
  const std::size_t count = blocks.size();
  py::array_t<std::int64_t> widths(static_cast<py::ssize_t>(count));
  for (std::size_t k = 0; k < count; ++k) {
    widths.mutable_data()[k] =
        blocks[k].is_none() ? 0 : py::reinterpret_borrow<py::array>(blocks[k]).shape(1);
  }
  if (width == 0) {
    for (std::size_t k = 0; k < count; ++k) {
      width = std::max<int>(width, static_cast<int>(widths.data()[k]));
    }
    // With no blocks, or only None, a slot is still one pixel wide.
    width = std::max(width, 1);
  }
  std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(count), height, width};
  // With channels 0 the batch stays (K, H, W).
  if (channels > 0) shape.push_back(channels);
  py::array batch(dtype, shape);
  const std::size_t bytes = pixel.size(), slotRow = bytes * width;
  auto* const base = static_cast<std::byte*>(batch.mutable_data());
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t w = static_cast<std::size_t>(widths.data()[k]);
    const py::array block = w ? py::array::ensure(blocks[k], py::array::c_style) : py::array();
    for (int r = 0; r < height; ++r) {
      // With height 2, width 5 and 3 bytes a pixel, slotRow is 15, and block 1's row 1 starts at
      // (1 * 2 + 1) * 15 = 45.
      std::byte* to = base + (k * height + r) * slotRow;
      if (w)
        std::memcpy(to, static_cast<const std::byte*>(block.data()) + r * bytes * w, bytes * w);
      for (std::size_t x = w; x < static_cast<std::size_t>(width); ++x) {
        std::memcpy(to + x * bytes, pixel.data(), bytes);
      }
    }
  }
  return py::make_tuple(batch, widths);
}
