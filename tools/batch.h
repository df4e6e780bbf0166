// Many edges from one picture (--edges): the edge list is read and checked
// before any work, the picture is read once, and the blocks are painted and
// written by the shared engine's pool (imaging/batch/block_batch.h), one worker per
// processor, each block on one thread.
#pragma once
#include <string>

#include "rotate_options.h"

// The exit status: 0 if every edge was done, 1 if any failed (each failure
// reported on one stderr line naming the edge's line). Throws UsageError for a
// faulty edge list and Failure when no edge can be done at all.
int RunBatch(const RotateOptions& options);

// The list's name in messages: the file, or "standard input" for "-".
std::string ListName(const std::string& list);
// The whole text of a list file ("-": standard input), within a size no list
// needs to pass. Throws Failure naming the list.
std::string ReadListText(const std::string& list);
