#include "picture_file_loader.h"

#include <memory>
#include <new>

#include "imaging/exception.h"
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

std::shared_ptr<OpenedPictureFile> Open(const std::string& path) {
  return Reading(path, [&] { return std::make_shared<OpenedPictureFile>(path); });
}

std::vector<std::uint8_t> LoadWhole(OpenedPictureFile& file, TPicture& picture) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetImage(Reading(file.Path(), [&] { return file.Decode(); }));
  picture.SetGraphic(std::move(bitmap));
  return file.Header().profile;
}

// The file opened before the window existed, for the first open, and the
// decode started on it.
struct Started {
  std::shared_ptr<OpenedPictureFile> file;
  std::unique_ptr<TStagedPicture> staged;
};
Started started;

}  // namespace

std::shared_ptr<OpenedPictureFile> OpenPictureFile(const std::string& path) {
  if (started.file && started.file->Path() == path) return std::move(started.file);
  started = {};
  return Open(path);
}

int FirstLookReduction(double zoom) {
  for (const int reduction : {8, 4, 2}) {
    if (zoom * reduction <= 1.0) return reduction;
  }
  return 1;
}

void StartStagedPictureFile(std::shared_ptr<OpenedPictureFile> file, int reduction) {
  started = {};
  if (reduction > 1 && file->DecodesReduced()) {
    try {
      started.staged = std::make_unique<TStagedPicture>(file, reduction);
    } catch (const std::exception&) {
      // A head start only: LoadPictureFileStaged starts again, and tells.
    }
  }
  started.file = std::move(file);
}

std::vector<std::uint8_t> LoadPictureFileStaged(const std::shared_ptr<OpenedPictureFile>& file,
                                                TPicture& picture, int reduction, QObject* notify,
                                                std::function<void()> ready) {
  std::unique_ptr<TStagedPicture> staged = std::move(started.staged);
  started = {};
  if (staged && (&staged->File() != file.get() || staged->Reduction() > reduction)) staged.reset();
  // The reduced first look is of the stored grid: a picture tagged as turned
  // or mirrored loads whole, as viewers show it.
  if (reduction <= 1 || !file->DecodesReduced()) return LoadWhole(*file, picture);
  if (!staged) staged = std::make_unique<TStagedPicture>(file, reduction);
  Reading(file->Path(), [&] {
    staged->WaitForFirstLook();
    return 0;
  });
  staged->NotifyWhenFull(notify, std::move(ready));
  picture.SetGraphic(std::move(staged));
  return file->Header().profile;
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
  return LoadWhole(*Open(path), picture);
}
