// Many edges from one picture (--edges): the edge list is read and checked
// before any work, the picture is read once, and the blocks are painted and
// written by the shared engine's pool (imaging/batch/block_batch.h), one worker per
// processor, each block on one thread.
#pragma once
#include "rotate_options.h"

// The exit status: 0 if every edge was done, 1 if any failed (each failure
// reported on one stderr line naming the edge's line). Throws UsageError for a
// faulty edge list and Failure when no edge can be done at all.
int RunBatch(const RotateOptions& options);
