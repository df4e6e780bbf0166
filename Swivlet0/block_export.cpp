#include "block_export.h"

#include "imaging/block_file.h"
#include "imaging/exception.h"

namespace {

struct FormatEntry {
  const char* probe;  // a name the writer must take for the entry to be offered
  const char* filter;
  const char* extensions;
};

// The writer decides what it takes; only what it takes is offered.
constexpr FormatEntry kFormats[] = {
    {"a.png", "PNG picture (*.png)", ".png"},
    {"a.ppm", "PPM picture (*.ppm)", ".ppm"},
    {"a.jpg", "JPEG picture (*.jpg *.jpeg)", ".jpg or .jpeg"},
};

bool Takes(const char* name) {
  BlockFormat format{};
  return BlockFormatOf(name, format);
}

}  // namespace

std::string BlockFileFilter() {
  std::string filter;
  for (const FormatEntry& entry : kFormats) {
    if (!Takes(entry.probe)) continue;
    if (!filter.empty()) filter += ";;";
    filter += entry.filter;
  }
  return filter;
}

void SaveBlockFile(const std::string& path, const RasterSurface& block) {
  BlockFormat format{};
  if (!BlockFormatOf(path, format)) {
    std::string endings;
    for (const FormatEntry& entry : kFormats) {
      if (!Takes(entry.probe)) continue;
      endings += endings.empty() ? "" : ", ";
      endings += entry.extensions;
    }
    throw Exception(path + ": the name must end in " + endings);
  }
  try {
    WriteBlockFile(path, format, block);
  } catch (const Exception& e) {
    throw Exception(path + ": " + e.Message());
  }
}
