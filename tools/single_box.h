// One box from the command line (--depth, --quad or --rect), or the edge
// block at a --scale: judged before anything is read or written, then only
// the part of the picture it reads is decoded, and its output written and
// --info printed.
#pragma once
#include "level_picture.h"
#include "progress.h"
#include "rotate_options.h"

// Throws Failure for a box that cannot be cut, naming the output (or "box").
int RunSingleBox(const RotateOptions& options);

// Whether the edge block is asked for at a scale other than 1 (a scale of 1
// is the block as it always is): by --scale, or by a pyramid level read
// between resolutions.
bool ScalesEdgeBlock(const LevelPicture& picture, const RotateOptions& options);
// The edge block of the presses at that scale on the picture open, painted
// through its box map. Throws Failure for a block over the limit, naming the
// output (or "block").
int RunScaledEdgeBlock(const RotateOptions& options, const LevelPicture& picture,
                       Progress& progress);
