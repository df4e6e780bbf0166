// The graphic classes a stored picture can name: looked up by exact,
// case-sensitive class name, the most recently registered first. TJPEGImage is
// there from the start, for "jpeg" and "jpg", as "JPEG Image File".
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphic.h"
#include "imaging/read/byte_reader.h"

struct GraphicClass {
  std::string name;
  std::vector<std::string> extensions;
  std::string description;
  // Makes an instance that has read its own data from the reader.
  std::function<std::unique_ptr<TGraphic>(ByteReader&)> read;
};

void RegisterGraphicClass(GraphicClass graphicClass);
// Null when no registered class bears the name.
const GraphicClass* FindGraphicClass(const std::string& name);
