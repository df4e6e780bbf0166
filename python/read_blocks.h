// read_blocks: many blocks from one JPEG or PNG, a path or bytes, read once
// by the batch engine swivlet-rotate --edges runs on (imaging/batch/block_batch.h),
// each block the uint8 RGB block the tool writes for its edge.
#pragma once
#include <optional>
#include <string>

#include <pybind11/pybind11.h>

#include "box_args.h"
#include "imaging/read/slide_levels.h"

// A list of blocks ((S, S, 3), or (S, S, 4) with a transparent fill), or with
// returnProfile the tuple (blocks, profile): the picture's RGB profile as
// bytes, None when the block pixels carry none. With returnGeometry, the
// blocks' geometry comes second: (blocks, geometry) or (blocks, geometry,
// profile). For boxes (args other than the edge block), `edges` holds the
// boxes. With a level asked for, presses and corners count in level 0's
// pixels and the geometry is on the level read.
pybind11::object ReadBlocks(pybind11::handle source, pybind11::handle edges, pybind11::handle fill,
                            pybind11::handle threads, const std::string& onError,
                            const std::string& channelOrder, std::optional<double> maxMegapixels,
                            int page, const std::string& orientation, bool returnProfile,
                            const std::string& interpolation, const BoxArgs& args,
                            bool returnGeometry, const LevelRequest& level);
