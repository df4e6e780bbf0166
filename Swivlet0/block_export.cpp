/*
 * Builds the save dialog's filter from the table of block formats, and writes a block in the
 * format its file name asks for, with the path put in front of the error when either step fails.
 */
#include "block_export.h"

#include <cctype>

#include "imaging/exception.h"
#include "imaging/write/block_file.h"

namespace {

// "PNG picture (*.png)": the format's name in capitals and its endings.
std::string FilterEntry(const BlockFormatEntry& entry) {
  std::string text;
  for (const char c : entry.name)
    text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  text += " picture (";
  for (const std::string_view ending : entry.endings) {
    // An empty ending would add a bare "*", which matches every file.
    if (ending.empty()) continue;
    // The text ends in "(" only before the first ending, so spaces fall between endings.
    if (text.back() != '(') text += ' ';
    text += '*';
    text += ending;
  }
  return text + ")";
}

}  // namespace

std::string BlockFileFilter() {
  std::string filter;
  for (const BlockFormatEntry& entry : kBlockFormats) {
    if (!filter.empty()) filter += ";;";
    filter += FilterEntry(entry);
  }
  return filter;
}

void SaveBlockFile(const std::string& path, const RasterSurface& block,
                   std::span<const std::uint8_t> iccProfile) {
  BlockFormat format{};
  if (!BlockFormatOf(path, format)) {
    throw Exception(path + ": the name must end in " + BlockEndingsInWords());
  }
  try {
    WriteBlockFile(path, format, block, {.iccProfile = iccProfile});
  } catch (const Exception& e) {
    throw Exception(path + ": " + e.Message());
  }
}
