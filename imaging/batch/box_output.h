// One box's straightened output made from a picture in memory and painted a
// band of rows at a time straight into its file's writer, as block_output.h
// does for the edge block.
#pragma once
#include <string>

#include "block_output.h"
#include "geometry/block_sampling.h"
#include "geometry/box.h"
#include "geometry/pixel_region.h"
#include "imaging/write/block_file.h"

// Writes the output of `map` (a box BoxFault passes) from `picture` (holding
// at least the pixels BoxReadRect gives, with the rule's reach) to
// the file at `path`, whole or not at all, or to standard output for "-".
// Throws Exception("cannot write: <cause>").
void WriteBoxOutput(const RegionView& picture, const BoxMap& map, const std::string& path,
                    BlockFormat format, const BlockFileOptions& fileOptions,
                    const BlockSampling& sampling = {});

// One box of a batch, as MakeBatchBlock makes an edge's block: its samples on
// the picture counted when `count` asks, and written to `path` (nothing for
// an empty path) on the calling thread alone.
BatchBlockOutcome MakeBatchBox(const RegionView& picture, const BoxMap& map, bool count,
                               const std::string& path, BlockFormat format,
                               const BlockFileOptions& fileOptions,
                               const BlockSampling& sampling = {});
