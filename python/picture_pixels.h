// _read_picture: a picture file's shown pixels whole, as the (H, W, 3) uint8
// RGB array that read_blocks samples its blocks from, for callers that cut many
// patches from one picture and keep it decoded between calls (swivlet.torch).
// straighten over that array gives read_blocks's blocks, bit for bit.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <pybind11/pybind11.h>

// (width, height, pixels): the shown size, and the pixels, or None when they
// would take more than `maxBytes` or a whole read is over the pixel limit
// (only the size is read then). The GIL is released while the picture is
// opened and decoded; its faults are read_blocks's.
pybind11::tuple ReadPicturePixels(pybind11::handle source, int page, const std::string& orientation,
                                  std::optional<double> maxMegapixels, std::int64_t maxBytes);
