// The command line's size options and the words of their usage errors:
// --size WxH, --height, --width, --scale, --max-width, --antialias and
// --corners, read into the box's BoxOutput.
#pragma once
#include <cstdint>
#include <string>

#include "geometry/box_size.h"

// "WxH": each a whole number of pixels from 1 up, together within the block
// limit. Throw UsageError.
void ParseSizeOption(BoxOutput& output, const std::string& text);
// --height, --width and --max-width: a whole number of pixels from 1 up.
std::int64_t ParseSideOption(const std::string& option, const std::string& text);
// A number above 0.
double ParseScaleOption(const std::string& text);
// auto (true) or off (false).
bool ParseAntialiasOption(const std::string& text);
// opencv.
bool ParseCornersOption(const std::string& text);
