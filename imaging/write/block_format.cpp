/*
 * Maps names to block formats and lists the endings by walking kBlockFormats, so a new entry there
 * reaches all three public functions. Both lookups leave format untouched when they return false.
 */
#include "block_format.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A name that is only an ending ("/a/.png") asks for nothing.
bool EndsWith(const std::string& lowered, std::string_view ending) {
  return lowered.size() > ending.size() &&
         lowered.compare(lowered.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

bool BlockFormatOf(const std::string& path, BlockFormat& format) {
  const std::string lowered = Lower(path);
  for (const BlockFormatEntry& entry : kBlockFormats) {
    for (const std::string_view ending : entry.endings) {
      // An empty ending marks an unused place in the pair and would match any non-empty name, so
      // it is passed over.
      if (ending.empty() || !EndsWith(lowered, ending)) continue;
      format = entry.format;
      return true;
    }
  }
  return false;
}

bool BlockFormatNamed(const std::string& word, BlockFormat& format) {
  const std::string lowered = Lower(word);
  for (const BlockFormatEntry& entry : kBlockFormats) {
    for (const std::string_view ending : entry.endings) {
      // The empty test must come first, since substr(1) throws on an empty view.
      if (ending.empty() || lowered != ending.substr(1)) continue;
      format = entry.format;
      return true;
    }
  }
  return false;
}

std::string BlockEndingsInWords() {
  std::string words;
  std::string_view last;
  for (const BlockFormatEntry& entry : kBlockFormats) {
    for (const std::string_view ending : entry.endings) {
      if (ending.empty()) continue;
      // The newest ending is held back in last so that the final one can be joined by "or": .png,
      // .ppm, .jpg, .jpeg or .webp.
      if (!last.empty()) words += (words.empty() ? "" : ", ") + std::string(last);
      last = ending;
    }
  }
  return words.empty() ? std::string(last) : words + " or " + std::string(last);
}
