// Rows of the block into memory, in the tiles of block_tiles.h: the run of
// each row's samples that can fall on the picture through a row routine, the
// red ends around it merely filled.
#include "block_painter.h"
#include "block_tiles.h"

void PaintBlockRows(const BlockJob& job, RowRoutines routines, int firstRow, int lastRow,
                    int lastColumn, std::uint32_t* pixels, std::ptrdiff_t stride) {
  const block_tiles::Placement place{{job.c, job.s}, job.centreX, job.centreY, job.W, job.H, job.N};
  const auto row = [&](int r) { return pixels + (r - firstRow) * stride; };
  block_tiles::ForEachTile(
      place, firstRow, lastRow, lastColumn, block_tiles::kColumns,
      [&](int r, int column, int count) {
        routines.fill(job, row(r) + column, count, job.outside);
      },
      [&](int r, int a, int z) {
        routines.paint(job, job.N - r, a - job.N, z - job.N, row(r) + a);
      });
  routines.finish(job);
}
