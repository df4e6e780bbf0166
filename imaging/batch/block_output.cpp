/*
 * Turns one rotation into a straightened block and sends it to a file or standard output.
 * MakeBatchBlock goes from the limit check through the optional count to the write.
 * WriteBlockOutput wraps a painter in a row callback, which the writer chosen by WriteRowsTo calls
 * for its pixels. Exceptions caught on the way come back as text in the outcome.
 */
#include "block_output.h"

#include <new>

#include "geometry/block_band.h"
#include "geometry/rotated_block.h"
#include "imaging/exception.h"
#include "imaging/shown_name.h"

std::optional<std::string> BlockLimitFault(const Rotation& r) {
  if (BlockWithinLimit(r.side)) return std::nullopt;
  // The division is between integers and drops any fraction: a limit of 2,500,000 samples would
  // read as 2 megasamples.
  return "block of " + std::to_string(r.side) + " x " + std::to_string(r.side) +
         " samples is over the limit of " + std::to_string(kMaxBlockSamples / 1'000'000) +
         " megasamples";
}

void WriteBlockOutput(const RegionView& picture, const Rotation& r, float degToRad,
                      const std::string& path, BlockFormat format,
                      const BlockFileOptions& fileOptions, const BlockSampling& sampling) {
  // The limit is not checked here, so BlockLimitFault must have passed the rotation before its
  // side is narrowed to int.
  const int side = static_cast<int>(r.side);
  const BlockBandPainter painter(picture, r.centre.x, r.centre.y, r.N, r.angle, degToRad,
                                 BlockPath::Automatic, sampling);
  // The callback holds the painter by reference, so the rows must be used up before this function
  // returns.
  const BlockRows rows{side, side,
                       [&painter, side](int top, int last, std::uint32_t* out) {
                         painter.Paint(top, last, out, side);
                       },
                       sampling.fill.transparent};
  WriteRowsTo(path, format, rows, fileOptions);
}

void WriteRowsTo(const std::string& path, BlockFormat format, const BlockRows& rows,
                 const BlockFileOptions& fileOptions) {
  if (path == "-") {
    WriteBlockStream(stdout, format, rows, fileOptions);
  } else {
    WriteBlockFile(path, format, rows, fileOptions);
  }
}

std::string BatchWriteError(const std::string& path, const BlockFileOptions& fileOptions,
                            const std::function<void(const BlockFileOptions&)>& write) {
  try {
    // The caller's options stay as they are; only this copy is cut to one thread.
    BlockFileOptions alone = fileOptions;
    alone.threads = 1;
    write(alone);
  } catch (const Exception& e) {
    return ShownName(path) + ": " + e.Message();
  } catch (const std::bad_alloc&) {
    return ShownName(path) + ": out of memory";
  }
  return {};
}

BatchBlockOutcome MakeBatchBlock(const RegionView& picture, const Rotation& r, float degToRad,
                                 bool count, const std::string& path, BlockFormat format,
                                 const BlockFileOptions& fileOptions,
                                 const BlockSampling& sampling) {
  BatchBlockOutcome outcome;
  if (std::optional<std::string> fault = BlockLimitFault(r)) {
    outcome.error = std::move(*fault);
    return outcome;
  }
  // Counted before the write, so a block whose write fails still reports its count beside the
  // error.
  if (count) {
    outcome.inside = CountInsideSamples(picture.width, picture.height, r.centre.x, r.centre.y, r.N,
                                        r.angle, degToRad);
  }
  if (path.empty()) return outcome;
  outcome.error = BatchWriteError(path, fileOptions, [&](const BlockFileOptions& alone) {
    WriteBlockOutput(picture, r, degToRad, path, format, alone, sampling);
  });
  return outcome;
}
