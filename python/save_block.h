// save: a uint8 RGB block (or RGBA, to PNG) written by the tool's own block
// writers, the format by the name's extension, whole or not at all.
#pragma once
#include <pybind11/pybind11.h>

// quality: JPEG (nullopt: 90), and lossy WebP (nullopt: lossless).
// threads: how many threads paint and encode its rows (thread_count.h).
// iccProfile: None, or the bytes of an RGB ICC profile for the file.
void SaveBlock(pybind11::handle block, pybind11::handle path, std::optional<int> quality,
               pybind11::handle threads, pybind11::handle iccProfile);
