// How every block painter walks a band of block rows, whatever it reads and
// writes: per row, the run of samples that can fall on the picture is found
// and the samples around it are merely filled, untested; the runs are painted
// in tiles some rows high and a few hundred columns wide. A turned row
// crosses a new picture row (and page) every few samples, and a tile keeps the
// pages and lines it reads few enough to stay cached from one of its rows to
// the next. Internal to the painters; only for files compiled for the
// baseline instruction set. Depends on inside_run.h.
#pragma once
#include <algorithm>

#include "inside_run.h"

namespace block_tiles {

// Measured on 4096 x 4096 pictures; the tile's pages fit the processor's
// second-level address cache.
constexpr int kRows = 32;
// For routines that paint a run of any length in vectors.
constexpr int kColumns = 256;
// Rows this short are cheaper to test sample by sample, in vectors, than to
// search for their inside run.
constexpr int kShortRow = 256;

// Where the block lies on a W x H picture.
struct Placement {
  BlockTurn turn;
  float centreX = 0.0f;
  float centreY = 0.0f;
  int W = 0;
  int H = 0;
  int N = 0;
};

// Block rows firstRow .. lastRow (row r has i = N - r), columns 0 ..
// lastColumn, in tiles `tileColumns` wide: fill(r, column, count) for the
// samples of row r off the picture around its run, paint(r, a, z) for
// columns a .. z of row r's run within a tile.
template <typename Fill, typename Paint>
inline void ForEachTile(const Placement& p, int firstRow, int lastRow, int lastColumn,
                        int tileColumns, Fill fill, Paint paint) {
  for (int top = firstRow; top <= lastRow; top += kRows) {
    const int rows = std::min(lastRow - top + 1, kRows);
    // Each row's inside run as columns first[k] .. last[k]; the rest is filled.
    int first[kRows], last[kRows];
    int from = lastColumn + 1, to = -1;  // the columns any run covers
    for (int k = 0; k < rows; ++k) {
      const ColumnRun run = lastColumn < kShortRow
                                ? ColumnRun{-p.N, lastColumn - p.N}
                                : InsideRun(p.turn, p.centreX, p.centreY, p.W, p.H, p.N - (top + k),
                                            -p.N, lastColumn - p.N);
      first[k] = run.first + p.N;
      last[k] = run.last + p.N;
      if (first[k] > last[k]) {
        fill(top + k, 0, lastColumn + 1);
        continue;
      }
      fill(top + k, 0, first[k]);
      fill(top + k, last[k] + 1, lastColumn - last[k]);
      from = std::min(from, first[k]);
      to = std::max(to, last[k]);
    }
    for (int left = from; left <= to; left += tileColumns) {
      const int right = std::min(to, left + tileColumns - 1);
      for (int k = 0; k < rows; ++k) {
        const int a = std::max(first[k], left), z = std::min(last[k], right);
        if (a <= z) paint(top + k, a, z);
      }
    }
  }
}

}  // namespace block_tiles
