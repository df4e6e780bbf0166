// The swivlet-rotate command line that writes the same block as the window's
// "rotate", so that a pick made by eye can go into a script.
#pragma once
#include <optional>
#include <string>

#include "geometry/float_point.h"

// The text as a POSIX shell reads it, in single quotes ('\'' for a quote).
std::string ShellQuoted(const std::string& text);

// `swivlet-rotate [--picture FILE] -o OUTPUT [--depth D] -- X1 Y1 X2 Y2`:
// the presses as columns and rows from the top of a picture pictureHeight
// rows high; no --picture for the carried picture, no --depth for depth 0.
std::string RotateCommandLine(const std::optional<std::string>& pictureFile,
                              const std::string& output, FloatPoint first, FloatPoint second,
                              int pictureHeight, double depth = 0);
