// The fast block painter's parts: one row into memory, the choice of row
// routine, and sharing rows among threads. Internal to geometry/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "block_job.h"
#include "geometry/block_options.h"
#include "geometry/block_sample.h"
#include "geometry/pixel_region.h"

// The job for painting a block of `picture` around (centreX, centreY), with
// the reading-ahead hint its size calls for; writes stay in the caches. The
// block is nearest and red, as the window paints it, until the job says else.
BlockJob BlockJobFor(const RegionView& picture, BlockTurn turn, float centreX, float centreY, int N,
                     std::uint32_t fixedBits);

// Paints block rows firstRow .. lastRow (row r has i = N - r), columns
// 0 .. lastColumn, row r at pixels + (r - firstRow) * stride: the samples that
// can be inside through routines.paint, the rest filled with job.outside.
void PaintBlockRows(const BlockJob& job, RowRoutines routines, int firstRow, int lastRow,
                    int lastColumn, std::uint32_t* pixels, std::ptrdiff_t stride);

// The row routines for `path` on this processor and this picture; the scalar
// ones when the vector routines cannot index the picture. The job's
// interpolation picks the sample routine.
RowRoutines ChooseRowRoutines(BlockPath path, const BlockJob& job);

// Calls paint(first, last) for consecutive chunks of rows 0 .. rowCount - 1,
// on up to `threads` threads (the caller's included), and returns when all
// rows are done. `paint` must be safe to run concurrently on distinct rows.
void ForEachRowChunk(int rowCount, int threads, const std::function<void(int, int)>& paint);
