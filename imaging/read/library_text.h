// A decoding library's own words, made into the one line a message may hold:
// line breaks and runs of blanks become one space, ends trimmed.
#pragma once
#include <string>

inline std::string LibraryText(const std::string& text) {
  std::string line;
  for (const char c : text) {
    const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
    if (blank) {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}
