#include "box_output.h"

#include <new>

#include "geometry/box_painter.h"
#include "imaging/exception.h"
#include "imaging/shown_name.h"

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
  if (path == "-") {
    WriteBlockStream(stdout, format, rows, fileOptions);
  } else {
    WriteBlockFile(path, format, rows, fileOptions);
  }
}

BatchBlockOutcome MakeBatchBox(const RegionView& picture, const BoxMap& map, bool count,
                               const std::string& path, BlockFormat format,
                               const BlockFileOptions& fileOptions, const BlockSampling& sampling) {
  BatchBlockOutcome outcome;
  if (count) outcome.inside = CountBoxInside(picture.width, picture.height, map);
  if (path.empty()) return outcome;
  try {
    BlockFileOptions alone = fileOptions;
    alone.threads = 1;
    WriteBoxOutput(picture, map, path, format, alone, sampling);
  } catch (const Exception& e) {
    outcome.error = ShownName(path) + ": " + e.Message();
  } catch (const std::bad_alloc&) {
    outcome.error = ShownName(path) + ": out of memory";
  }
  return outcome;
}
