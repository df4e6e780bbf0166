// Rows of the block into memory. Per row, the run of samples that can fall on
// the picture goes through a row routine and the red ends around it are merely
// filled, untested. The runs are painted in tiles some rows high and a few
// hundred columns wide: a turned row crosses a new picture row (and page) every
// few samples, and a tile keeps the pages and lines it reads few enough to stay
// cached from one of its rows to the next.
#include <algorithm>

#include "block_painter.h"
#include "inside_run.h"

namespace {

// Measured on 4096 x 4096 pictures; the tile's pages fit the processor's
// second-level address cache.
constexpr int kTileRows = 32;
constexpr int kTileColumns = 256;
// Rows this short are cheaper to test sample by sample, in vectors, than to
// search for their inside run.
constexpr int kShortRow = 256;

}  // namespace

void PaintBlockRows(const BlockJob& job, RowRoutines routines, int firstRow, int lastRow,
                    int lastColumn, std::uint32_t* pixels, std::ptrdiff_t stride) {
  const std::uint32_t red = job.outside;
  const BlockTurn turn{job.c, job.s};
  for (int top = firstRow; top <= lastRow; top += kTileRows) {
    const int rows = std::min(lastRow - top + 1, kTileRows);
    // Each row's inside run as columns first[k] .. last[k]; the rest is red.
    int first[kTileRows], last[kTileRows];
    int from = lastColumn + 1, to = -1;  // the columns any run covers
    for (int k = 0; k < rows; ++k) {
      const ColumnRun run = lastColumn < kShortRow
                                ? ColumnRun{-job.N, lastColumn - job.N}
                                : InsideRun(turn, job.centreX, job.centreY, job.W, job.H,
                                            job.N - (top + k), -job.N, lastColumn - job.N);
      std::uint32_t* const out = pixels + (top + k - firstRow) * stride;
      first[k] = run.first + job.N;
      last[k] = run.last + job.N;
      if (first[k] > last[k]) {
        routines.fill(job, out, lastColumn + 1, red);
        continue;
      }
      routines.fill(job, out, first[k], red);
      routines.fill(job, out + last[k] + 1, lastColumn - last[k], red);
      from = std::min(from, first[k]);
      to = std::max(to, last[k]);
    }
    for (int left = from; left <= to; left += kTileColumns) {
      const int right = std::min(to, left + kTileColumns - 1);
      for (int k = 0; k < rows; ++k) {
        const int a = std::max(first[k], left), b = std::min(last[k], right);
        if (a <= b) {
          routines.paint(job, job.N - (top + k), a - job.N, b - job.N,
                         pixels + (top + k - firstRow) * stride + a);
        }
      }
    }
  }
  routines.finish(job);
}
