/*
 * Holds the known graphic classes in one function-local static, built on first use, so a class may
 * register itself even during static initialisation.
 */
#include "graphic_classes.h"

#include "jpeg_image.h"

namespace {

std::vector<GraphicClass>& Registry() {
  static std::vector<GraphicClass> classes{
      {"TJPEGImage", {"jpeg", "jpg"}, "JPEG Image File", [](ByteReader& reader) {
         auto jpeg = std::make_unique<TJPEGImage>();
         jpeg->ReadData(reader);
         return std::unique_ptr<TGraphic>(std::move(jpeg));
       }}};
  return classes;
}

}  // namespace

void RegisterGraphicClass(GraphicClass graphicClass) {
  Registry().push_back(std::move(graphicClass));
}

const GraphicClass* FindGraphicClass(const std::string& name) {
  const auto& classes = Registry();
  // Runs backwards so a later registration hides an earlier one of that name.
  for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}
