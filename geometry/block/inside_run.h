// Which samples of one block row can fall on the picture. Depends on nothing
// but the sample formula.
#pragma once
#include "geometry/block_sample.h"

// Columns j = first .. last of a row; empty when first > last.
struct ColumnRun {
  int first = 0;
  int last = -1;
};

// The run of j in [jFirst, jLast] whose samples of row i are inside the
// picture. Every inside sample of the row lies in the run and, when the turn
// and the centre are finite, every sample in the run is inside. With a
// non-finite turn or centre the whole range comes back, to be tested sample
// by sample.
ColumnRun InsideRun(BlockTurn turn, float centreX, float centreY, int W, int H, int i, int jFirst,
                    int jLast);
