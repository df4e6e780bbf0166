// Rows of the block into memory. Per row, the run of samples that can fall on
// the picture goes through a row routine and the red ends around it are merely
// filled, untested.
#include "block_painter.h"
#include "colour.h"
#include "inside_run.h"

void PaintBlockRows(const BlockJob& job, RowRoutines routines, int firstRow, int lastRow,
                    int lastColumn, std::uint32_t* pixels, std::ptrdiff_t stride) {
  const std::uint32_t red = OutsideColour | job.fixedBits;
  for (int row = firstRow; row <= lastRow; ++row) {
    const int i = job.N - row;
    const int jFirst = -job.N;
    const JRun run = InsideRun(BlockTurn{job.c, job.s}, job.centreX, job.centreY, job.W, job.H,
                               i, jFirst, lastColumn - job.N);
    std::uint32_t* const out = pixels + row * stride;
    if (run.first > run.last) {
      routines.fill(job, out, lastColumn + 1, red);
      continue;
    }
    const int first = run.first - jFirst, last = run.last - jFirst;  // as columns
    routines.fill(job, out, first, red);
    routines.paint(job, i, run.first, run.last, out + first);
    routines.fill(job, out + last + 1, lastColumn - last, red);
  }
}
