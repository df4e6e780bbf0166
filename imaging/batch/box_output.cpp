/*
 * Paints a box's output through a row callback and hands it to the same WriteRowsTo and
 * BatchWriteError that edge blocks use, so both kinds share their destinations and error lines.
 * The size comes from the painter, not from the map directly. MakeBatchBox counts first and then
 * writes.
 */
#include "box_output.h"

#include "geometry/box_painter.h"

void WriteBoxOutput(const RegionView& picture, const BoxMap& map, const std::string& path,
                    BlockFormat format, const BlockFileOptions& fileOptions,
                    const BlockSampling& sampling) {
  const BoxPainter painter(picture, map, sampling);
  const int width = painter.Width();
  const BlockRows rows{width, painter.Height(),
                       [&painter, width](int top, int last, std::uint32_t* out) {
                         painter.Paint(top, last, out, width);
                       },
                       sampling.fill.transparent};
  WriteRowsTo(path, format, rows, fileOptions);
}

BatchBlockOutcome MakeBatchBox(const RegionView& picture, const BoxMap& map, bool count,
                               const std::string& path, BlockFormat format,
                               const BlockFileOptions& fileOptions, const BlockSampling& sampling) {
  BatchBlockOutcome outcome;
  // No limit is judged here, unlike in MakeBatchBlock, so an error in the outcome can come only
  // from the write.
  if (count) outcome.inside = CountBoxInside(picture.width, picture.height, map);
  if (path.empty()) return outcome;
  outcome.error = BatchWriteError(path, fileOptions, [&](const BlockFileOptions& alone) {
    WriteBoxOutput(picture, map, path, format, alone, sampling);
  });
  return outcome;
}
