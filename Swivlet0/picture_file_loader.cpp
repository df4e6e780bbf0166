#include "picture_file_loader.h"

#include <memory>
#include <new>

#include "imaging/exception.h"
#include "imaging/oriented_reader.h"
#include "imaging/picture_file.h"
#include "platform/bitmap.h"
#include "platform/picture.h"

std::vector<std::uint8_t> LoadPictureFile(const std::string& path, TPicture& picture) {
  auto bitmap = std::make_unique<TBitmap>();
  std::vector<std::uint8_t> profile;
  try {
    PictureReader reader(path);
    OrientedReader shown(reader, true);
    RasterPicture read = ReadShownPicture(shown);
    bitmap->SetImage(CanvasImageOf(read.Bitmap()));
    profile = reader.IccProfile();
  } catch (const Exception& e) {
    throw Exception(path + ": " + e.Message());
  } catch (const std::bad_alloc&) {
    throw Exception(path + ": out of memory");
  }
  picture.SetGraphic(std::move(bitmap));
  return profile;
}
