// read_blocks: many blocks from one JPEG or PNG, a path or bytes, read once
// by the batch engine swivlet-rotate --edges runs on (imaging/block_batch.h),
// each block the uint8 RGB block the tool writes for its edge.
#pragma once
#include <optional>
#include <string>

#include <pybind11/pybind11.h>

pybind11::list ReadBlocks(pybind11::handle source, pybind11::handle edges,
                          std::optional<int> threads, const std::string& onError,
                          const std::string& channelOrder, std::optional<double> maxMegapixels,
                          int page, const std::string& interpolation);
