#include "picture_file_loader.h"

#include <memory>
#include <new>

#include "imaging/exception.h"
#include "imaging/read/oriented_reader.h"
#include "imaging/read/picture_file.h"
#include "platform/bitmap.h"
#include "platform/picture.h"
#include "platform/staged_picture.h"

namespace {

// Runs a step of reading the file, its errors behind the file's name.
template <class Step>
auto Reading(const std::string& path, const Step& step) {
  try {
    return step();
  } catch (const Exception& e) {
    throw Exception(path + ": " + e.Message());
  } catch (const std::bad_alloc&) {
    throw Exception(path + ": out of memory");
  }
}

}  // namespace

PictureFileHeader ReadPictureFileHeader(const std::string& path) {
  return Reading(path, [&] {
    PictureReader reader(path);
    const OrientedReader shown(reader, true);
    return PictureFileHeader{shown.Width(), shown.Height(), shown.Orientation(),
                             reader.IccProfile()};
  });
}

int FirstLookReduction(double zoom) {
  for (const int reduction : {8, 4, 2}) {
    if (zoom * reduction <= 1.0) return reduction;
  }
  return 1;
}

namespace {
// A staged picture started before the window existed, for the first open.
std::unique_ptr<TStagedPicture> started;
}  // namespace

void StartStagedPictureFile(const std::string& path, int reduction) {
  started.reset();
  if (reduction <= 1) return;
  try {
    started = std::make_unique<TStagedPicture>(path, reduction);
  } catch (const Exception&) {
    // Opening the file tells, in its own time.
  } catch (const std::bad_alloc&) {
  }
}

std::vector<std::uint8_t> LoadPictureFileStaged(const std::string& path,
                                                const PictureFileHeader& header, TPicture& picture,
                                                int reduction, QObject* notify,
                                                std::function<void()> ready) {
  std::unique_ptr<TStagedPicture> staged = std::move(started);
  // The reduced first look is of the stored grid: a picture tagged as turned
  // or mirrored loads whole, as viewers show it.
  if (reduction <= 1 || header.orientation != 1) return LoadPictureFile(path, picture);
  if (!staged || staged->Path() != path || staged->Reduction() != reduction) {
    staged = Reading(path, [&] { return std::make_unique<TStagedPicture>(path, reduction); });
  }
  if (staged->Reduction() == 1) {  // a PNG or a TIFF: no reduced decode to show first
    staged.reset();
    return LoadPictureFile(path, picture);
  }
  Reading(path, [&] {
    staged->WaitForFirstLook();
    return 0;
  });
  staged->NotifyWhenFull(notify, std::move(ready));
  picture.SetGraphic(std::move(staged));
  return header.profile;
}

bool Staged(const TPicture& picture) {
  return dynamic_cast<const TStagedPicture*>(picture.Graphic()) != nullptr;
}

void TakeFullPicture(TPicture& picture, const std::string& path) {
  auto* staged = dynamic_cast<TStagedPicture*>(picture.Graphic());
  if (staged == nullptr) return;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetImage(Reading(path, [&] { return staged->TakeFull(); }));
  picture.SetGraphic(std::move(bitmap));
}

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
