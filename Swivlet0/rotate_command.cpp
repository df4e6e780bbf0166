#include "rotate_command.h"

namespace {

// A picked point back as the press that set it: the column, and the row
// counted from the top. Picked points are whole numbers, so this is exact.
std::string Press(FloatPoint p, int pictureHeight) {
  const auto column = static_cast<long long>(p.x);
  const long long row = pictureHeight - static_cast<long long>(p.y);
  return std::to_string(column) + " " + std::to_string(row);
}

}  // namespace

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string RotateCommandLine(const std::optional<std::string>& pictureFile,
                              const std::string& output, FloatPoint first, FloatPoint second,
                              int pictureHeight) {
  std::string line = "swivlet-rotate";
  if (pictureFile) line += " --picture " + ShellQuoted(*pictureFile);
  line += " -o " + ShellQuoted(output) + " -- " + Press(first, pictureHeight) + " " +
          Press(second, pictureHeight);
  return line;
}
