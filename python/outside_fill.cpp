/*
 * Turns a fill argument into a packed colour: strings go to OutsideFillNamed, and the rest through
 * ReadFill as three one-byte samples, brought to RGB order.
 */
#include "outside_fill.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "faults.h"

namespace py = pybind11;

OutsideFill ReadOutsideFill(py::handle fill, ChannelOrder order) {
  if (py::isinstance<py::str>(fill)) {
    const std::string text = fill.cast<std::string>();
    if (const std::optional<OutsideFill> named = OutsideFillNamed(text)) return *named;
    throw ValueFault{
        "fill takes a colour as \"#RRGGBB\" or \"RRGGBB\", or \"transparent\", not \"" + text +
        "\""};
  }
  const FillSamples samples = ReadFill(fill, 3, 1, order);
  std::uint8_t rgb[3];
  std::memcpy(rgb, samples.data(), sizeof rgb);
  // With Bgr, None reads as 0, 0, 255 and becomes 255, 0, 0; packed with red lowest, that is
  // 0x0000FF.
  if (order == ChannelOrder::Bgr) std::swap(rgb[0], rgb[2]);
  return OutsideFill{static_cast<std::uint32_t>(rgb[0] | rgb[1] << 8 | rgb[2] << 16), false};
}
