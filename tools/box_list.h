// The boxes of a batch (--boxes FILE --box-format NAME): one box a line in
// one of five formats, the same numbers as --depth, --quad and --rect take,
// or a label file's lines. Blank lines are skipped, and so is everything from
// a '#' to the line's end; a DOTA file's header lines ("imagesource:...",
// "gsd:...") too.
//   edge-depth  X1 Y1 X2 Y2 D     (whole-number presses, D from 0 up)
//   quad        X0 Y0 X1 Y1 X2 Y2 X3 Y3
//   rect        CX CY W H ANGLE   (as --angle-convention counts)
//   dota        x1 y1 x2 y2 x3 y3 x4 y4 category difficult
//   yolo-obb    class x1 y1 x2 y2 x3 y3 x4 y4   (divided by the picture's size)
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "box_request.h"

enum class BoxListFormat { EdgeDepth, Quad, Rect, Dota, YoloObb };

std::optional<BoxListFormat> BoxListFormatNamed(std::string_view name);
// "edge-depth|quad|rect|dota|yolo-obb", for help and messages.
std::string BoxListFormatChoices();

struct BoxLine {
  int line = 0;  // counted from 1, for messages
  std::array<double, 8> numbers = {};
  std::string category;  // a label's category or class; empty for the others
};

// Every fault is found before any box is used: throws EdgeListError naming
// the first faulty line (0 when the text as a whole is at fault). A category
// must be fit to name a folder: letters, digits, '.', '_', '+' and '-', not
// starting with '.'.
std::vector<BoxLine> ParseBoxList(std::string_view text, BoxListFormat format);

// The line's box on a W x H picture (yolo-obb's corners are scaled to it).
BoxRequest BoxRequestOf(const BoxLine& line, BoxListFormat format, AngleConvention convention,
                        int W, int H);
