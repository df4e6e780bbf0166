/*
 * Makes a name fit for one line of a message, rebuilding it byte by byte only when a first scan
 * finds a control character.
 */
#include "shown_name.h"

#include <algorithm>

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string ShownName(std::string_view name) {
  if (std::none_of(name.begin(), name.end(), [](unsigned char c) { return IsControl(c); })) {
    return std::string(name);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const unsigned char c : name) {
    switch (c) {
      case '\n': shown += "\\n"; break;
      case '\r': shown += "\\r"; break;
      case '\t': shown += "\\t"; break;
      case '\\': shown += "\\\\"; break;
      default:
        if (IsControl(c)) {
          shown += "\\x";
          // High four bits first, so byte 0x1B is written as \x1b.
          shown += kHex[c >> 4];
          shown += kHex[c & 0xF];
        } else {
          shown += static_cast<char>(c);
        }
    }
  }
  return shown;
}
