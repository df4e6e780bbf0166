/*
 * Turns the two picked points, the output name and the optional settings into one line that can be
 * pasted into a shell. File names go through the quoting, while numbers are written bare.
 */
#include "rotate_command.h"

#include "Swivlet0/box_depth.h"
#include "geometry/press.h"

namespace {

// A picked point back as the press that set it: the column, then the row.
std::string Press(FloatPoint p, int pictureHeight) {
  const PicturePress press = PressFromPoint(p, pictureHeight);
  return std::to_string(press.X) + " " + std::to_string(press.Y);
}

}  // namespace

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A quote can't stand inside single quotes, so this closes them, adds an escaped quote and
      // opens them again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string RotateCommandLine(const std::optional<std::string>& pictureFile,
                              const std::string& output, FloatPoint first, FloatPoint second,
                              int pictureHeight, double depth) {
  std::string line = "swivlet-rotate";
  if (pictureFile) line += " --picture " + ShellQuoted(*pictureFile);
  line += " -o " + ShellQuoted(output);
  // A zero or negative depth writes no option.
  if (depth > 0) line += " --depth " + DepthText(depth);
  line += " -- " + Press(first, pictureHeight) + " " + Press(second, pictureHeight);
  return line;
}
