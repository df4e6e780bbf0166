// write_blocks: many blocks from one JPEG or PNG, a path or bytes, read once
// and each block written straight to its file by the engine swivlet-rotate
// --edges runs on, the same bytes, each block on one thread; what comes back
// is each edge's --info fields or its one-line failure, never pixels.
#pragma once
#include <optional>
#include <string>

#include <pybind11/pybind11.h>

#include "imaging/read/slide_levels.h"

#include "box_args.h"

// (list of per-edge dicts, picture width, picture height). For boxes (args
// other than the edge block), `edges` holds the boxes and each dict the box's
// --info fields ("box", "inside").
pybind11::tuple WriteBlocks(pybind11::handle source, pybind11::handle edges,
                            pybind11::handle outputs, pybind11::handle threads,
                            std::optional<int> quality, std::optional<double> maxMegapixels,
                            int page, const LevelRequest& level, const std::string& orientation,
                            const std::string& interpolation, pybind11::handle fill,
                            const BoxArgs& args = {});
