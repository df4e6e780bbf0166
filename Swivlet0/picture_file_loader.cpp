#include "picture_file_loader.h"

#include <memory>
#include <new>

#include "imaging/exception.h"
#include "imaging/picture_file.h"
#include "platform/bitmap.h"
#include "platform/picture.h"

void LoadPictureFile(const std::string& path, TPicture& picture) {
  auto bitmap = std::make_unique<TBitmap>();
  try {
    RasterPicture read = ReadPictureFile(path);
    bitmap->SetImage(CanvasImageOf(read.Bitmap()));
  } catch (const Exception& e) {
    throw Exception(path + ": " + e.Message());
  } catch (const std::bad_alloc&) {
    throw Exception(path + ": out of memory");
  }
  picture.SetGraphic(std::move(bitmap));
}
