/*
 * Opens a picture file, records its header through a first reader, then decodes it on request.
 * Each decode takes a reader, reads stored rows in bands and lets the oriented reader place them
 * in the shown image. The lock guards only the handing out of readers, so decodes themselves may
 * overlap.
 */
#include "opened_picture_file.h"

#include <algorithm>

#include "canvas.h"
#include "imaging/exception.h"
#include "imaging/read/oriented_reader.h"
#include "imaging/read/picture_file.h"
#include "imaging/read/picture_source.h"

namespace {

// Stored rows read at a time.
constexpr int kBand = 64;

}  // namespace

OpenedPictureFile::OpenedPictureFile(const std::string& path)
    : path_(path), source_(std::make_unique<PictureSource>(path)) {
  first_ = std::make_unique<PictureReader>(*source_);
  const OrientedReader shown(*first_, true);
  header_ =
      PictureFileHeader{shown.Width(), shown.Height(), shown.Orientation(), first_->IccProfile()};
  storedWidth_ = first_->Width();
  storedHeight_ = first_->Height();
  jpeg_ = first_->IsJpeg();
}

OpenedPictureFile::~OpenedPictureFile() = default;

bool OpenedPictureFile::DecodesReduced() const {
  return jpeg_ && header_.orientation == 1 && source_->ReadsAgain();
}

std::unique_ptr<PictureReader> OpenedPictureFile::Reader() {
  const std::lock_guard<std::mutex> hold(lock_);
  // Moving it out leaves null, so just one decode gets the header's reader.
  if (first_) return std::move(first_);
  if (!source_->ReadsAgain()) throw Exception("cannot read it again: not a regular file");
  auto reader = std::make_unique<PictureReader>(*source_);
  if (reader->Width() != storedWidth_ || reader->Height() != storedHeight_ ||
      reader->Orientation() != header_.orientation || reader->IccProfile() != header_.profile) {
    throw Exception("the file changed while it was read");
  }
  return reader;
}

QImage OpenedPictureFile::Decode(int reduction, const StopWhen& stopped) {
  const std::unique_ptr<PictureReader> reader = Reader();
  int rows = 0;
  bool stop = false;
  // The flag latches: after the first true, the caller's function is not asked again.
  if (stopped) reader->StopWhen([&] { return stop = stop || stopped(rows); });
  try {
    // Comes before the oriented reader is built, as the image takes its size from that.
    if (reduction > 1 && DecodesReduced()) reader->ScaleDown(reduction);
    OrientedReader shown(*reader, true);
    reader->Start();
    QImage image(shown.Width(), shown.Height(), kCanvasFormat);
    if (image.isNull()) throw EOutOfResources();
    auto* pixels = reinterpret_cast<Colour*>(image.bits());
    const std::ptrdiff_t stride = image.bytesPerLine() / 4;
    while (rows < reader->Height()) {
      // The last band may be short: 150 rows are read as 64, 64 and 22.
      const int count = std::min(kBand, reader->Height() - rows);
      shown.ReadRows(pixels, stride, count);
      rows += count;
    }
    shown.Finish();
    for (int y = 0; y < image.height(); ++y) {
      Colour* row = pixels + y * stride;
      for (int x = 0; x < image.width(); ++x) row[x] |= kOpaqueBits;
    }
    return image;
  } catch (const Exception&) {
    // A stop also ends the decode by an exception; the flag tells it from a real failure.
    if (stop) return {};
    throw;
  }
}
