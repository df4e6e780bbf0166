// One box from the command line (--depth, --quad or --rect): judged before
// anything is read or written, then only the part of the picture it reads is
// decoded, and its output written and --info printed.
#pragma once
#include "rotate_options.h"

// Throws Failure for a box that cannot be cut, naming the output (or "box").
int RunSingleBox(const RotateOptions& options);
