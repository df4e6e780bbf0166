// How the strided painters walk a block: in tiles some rows high and some
// columns wide, each row's samples outside its inside run filled, the run
// handed to the painter's own routine. Internal to the strided painters, for
// their StridedPicture and BlockPlace (strided_block.h), which it takes as
// template types so as not to include back what includes it; depends on
// geometry/ only.
#pragma once
#include <algorithm>
#include <cstddef>

#include "geometry/block/inside_run.h"

namespace strided {

constexpr int kTileRows = 32;
// For routines that place and read their samples one at a time.
constexpr int kTileColumns = 64;
// As in the painter: rows this short are cheaper to place sample by sample
// than to search for their inside run.
constexpr int kShortRow = 256;

// The tiles of block rows firstRow .. lastRow, `tileColumns` wide: the
// samples outside each row's inside run are filled here, and paintRun(i, a,
// z, out) paints columns a .. z of the run of block row i into out.
template <typename Sample, int Channels, typename Picture, typename Place, typename PaintRun>
inline void PaintTiles(const Picture& p, const Place& b, const Sample* fill, int firstRow,
                       int lastRow, Sample* block, int tileColumns, PaintRun paintRun) {
  const std::ptrdiff_t rowSamples = static_cast<std::ptrdiff_t>(2 * b.N + 1) * Channels;
  const auto fillSpan = [&](Sample* out, int count) {
    for (int k = 0; k < count; ++k) {
      for (int c = 0; c < Channels; ++c) *out++ = fill[c];
    }
  };
  // As the painter does, in tiles some rows high and some columns wide, so
  // that the lines a turned row reads are still cached for the rows after it.
  for (int top = firstRow; top <= lastRow; top += kTileRows) {
    const int tileRows = std::min(lastRow - top + 1, kTileRows);
    // Each row's inside run as columns first[k] .. last[k]: outside it every
    // sample is off the picture; in it each is tested by the formula itself.
    int first[kTileRows], last[kTileRows];
    int from = 2 * b.N + 1, to = -1;
    for (int k = 0; k < tileRows; ++k) {
      const ColumnRun run = 2 * b.N < kShortRow ? ColumnRun{-b.N, b.N}
                                                : InsideRun(b.turn, b.centreX, b.centreY, p.width,
                                                            p.height, b.N - (top + k), -b.N, b.N);
      first[k] = run.first + b.N;
      last[k] = run.last + b.N;
      Sample* const out = block + (top + k - firstRow) * rowSamples;
      if (first[k] > last[k]) {
        fillSpan(out, 2 * b.N + 1);
        continue;
      }
      fillSpan(out, first[k]);
      fillSpan(out + (last[k] + 1) * Channels, 2 * b.N - last[k]);
      from = std::min(from, first[k]);
      to = std::max(to, last[k]);
    }
    for (int left = from; left <= to; left += tileColumns) {
      const int right = std::min(to, left + tileColumns - 1);
      for (int k = 0; k < tileRows; ++k) {
        const int a = std::max(first[k], left), z = std::min(last[k], right);
        if (a <= z) {
          paintRun(b.N - (top + k), a, z, block + (top + k - firstRow) * rowSamples + a * Channels);
        }
      }
    }
  }
}

}  // namespace strided
