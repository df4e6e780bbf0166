// How the strided painters walk a block: in the painter's tiles
// (geometry/block/block_tiles.h), each row's samples outside its inside run
// filled here, the run handed to the painter's own routine. Internal to the
// strided painters; depends on geometry/ only.
#pragma once
#include <cstddef>

#include "geometry/block/block_tiles.h"
#include "strided_picture.h"

namespace strided {

// For routines that place and read their samples one at a time.
constexpr int kTileColumns = 64;

// The tiles of block rows firstRow .. lastRow, `tileColumns` wide: the
// samples outside each row's inside run are filled here, and paintRun(i, a,
// z, out) paints columns a .. z of the run of block row i into out.
template <typename Sample, int Channels, typename PaintRun>
inline void PaintTiles(const StridedPicture& p, const BlockPlace& b, const Sample* fill,
                       int firstRow, int lastRow, Sample* block, int tileColumns,
                       PaintRun paintRun) {
  const std::ptrdiff_t rowSamples = static_cast<std::ptrdiff_t>(2 * b.N + 1) * Channels;
  const auto row = [&](int r) { return block + (r - firstRow) * rowSamples; };
  const block_tiles::Placement place{b.turn, b.centreX, b.centreY, p.width, p.height, b.N};
  block_tiles::ForEachTile(
      place, firstRow, lastRow, 2 * b.N, tileColumns,
      [&](int r, int column, int count) {
        Sample* out = row(r) + column * Channels;
        for (int k = 0; k < count; ++k) {
          for (int c = 0; c < Channels; ++c) *out++ = fill[c];
        }
      },
      [&](int r, int a, int z) { paintRun(b.N - r, a, z, row(r) + a * Channels); });
}

}  // namespace strided
