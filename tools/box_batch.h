// Many boxes from one picture (--boxes FILE --box-format NAME): the list is
// read and checked before any work, the picture is read once, and each box
// is cut by the shared engine's pool (imaging/batch/block_batch.h) as an edge
// of --edges is. A box that cannot be cut fails its own line; folders that
// the output pattern's %c names are made as needed.
#pragma once
#include "rotate_options.h"

// The exit status: 0 if every box was cut, 1 if any failed (each failure on
// one stderr line naming the list's line). Throws UsageError for a faulty
// list and Failure when no box can be cut at all.
int RunBoxBatch(const RotateOptions& options);
