// One straightened block made from a picture in memory: judged against the
// block limit, then painted a band of rows at a time straight into its file's
// writer, so no block is ever held whole on its way to a file.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "geometry/block_sampling.h"
#include "geometry/pixel_region.h"
#include "geometry/rotation.h"
#include "imaging/write/block_file.h"

// Why the block of this rotation cannot be made, if it cannot: judged on its
// side before anything is allocated or counted.
std::optional<std::string> BlockLimitFault(const Rotation& r);

// Paints the straightened block (within the limit) from `picture` (the
// picture's extent, holding at least the pixels the block reads) a band of
// rows at a time straight into the writer, on `fileOptions.threads` threads,
// and writes it to the file at `path`, whole or not at all (interrupted too:
// see output_file.h), or to standard output for "-". The picture must hold
// the pixels the sampling rule's taps reach as well. A transparent fill needs
// a format with alpha (PNG). Throws Exception("cannot write: <cause>").
void WriteBlockOutput(const RegionView& picture, const Rotation& r, float degToRad,
                      const std::string& path, BlockFormat format,
                      const BlockFileOptions& fileOptions, const BlockSampling& sampling = {});

// Writes `rows` to the file at `path`, whole or not at all, or to standard
// output for "-": the last step of every block's and box's output.
void WriteRowsTo(const std::string& path, BlockFormat format, const BlockRows& rows,
                 const BlockFileOptions& fileOptions);

// Runs write() with `fileOptions` on the calling thread alone, as a batch's
// block is written: the one-line failure naming `path`, or empty when written.
std::string BatchWriteError(const std::string& path, const BlockFileOptions& fileOptions,
                            const std::function<void(const BlockFileOptions&)>& write);

// What became of one block of a batch.
struct BatchBlockOutcome {
  std::optional<std::int64_t> inside;  // its samples on the picture, when counted
  std::string error;                   // the one-line failure; empty when made
};

// One block of a batch, as swivlet-rotate --edges makes it: judged against the
// limit, its samples on the picture counted when `count` asks, and written to
// `path` (nothing is written for an empty path) on the calling thread alone,
// since the batch's pool keeps every processor busy (fileOptions.threads is
// not looked at).
BatchBlockOutcome MakeBatchBlock(const RegionView& picture, const Rotation& r, float degToRad,
                                 bool count, const std::string& path, BlockFormat format,
                                 const BlockFileOptions& fileOptions,
                                 const BlockSampling& sampling = {});
