#include "staged_picture.h"

#include <QMetaObject>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>

#include "canvas.h"
#include "imaging/exception.h"
#include "imaging/read/picture_file.h"
#include "zoomed_drawing.h"

namespace {

// Rows decoded between looks at the stop flag.
constexpr int kBand = 64;

}  // namespace

QImage DecodeToImage(PictureReader& reader, const std::atomic<bool>* stop) {
  reader.Start();
  QImage image(reader.Width(), reader.Height(), kCanvasFormat);
  if (image.isNull()) throw EOutOfResources();
  const std::ptrdiff_t stride = image.bytesPerLine() / 4;
  for (int top = 0; top < image.height(); top += kBand) {
    if (stop != nullptr && stop->load()) return {};
    const int rows = std::min(kBand, image.height() - top);
    auto* first = reinterpret_cast<Colour*>(image.scanLine(top));
    reader.ReadRows(first, stride, rows);
    for (int y = 0; y < rows; ++y) {
      Colour* row = first + y * stride;
      for (int x = 0; x < image.width(); ++x) row[x] |= kOpaqueBits;
    }
  }
  reader.Finish();
  return image;
}

// What the worker and the GUI thread share, under the lock.
struct TStagedPicture::Work {
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable changed;
  bool firstLookDone = false;
  QImage reduced;
  std::string firstLookError;
  bool done = false;
  QImage full;
  std::string error;
  QObject* notify = nullptr;
  std::function<void()> ready;
};

namespace {

// Decodes the file, the reduced way when `reduction` > 1; the cause of a
// failure in `error`.
QImage Decode(const std::string& path, int reduction, const std::atomic<bool>& stop,
              std::string& error) {
  try {
    PictureReader reader(path);
    if (reduction > 1) reader.ScaleDown(reduction);
    return DecodeToImage(reader, &stop);
  } catch (const Exception& e) {
    error = e.Message();
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  return {};
}

}  // namespace

TStagedPicture::TStagedPicture(const std::string& path, int reduction)
    : path_(path), reduction_(reduction), work_(std::make_shared<Work>()) {
  {
    PictureReader reader(path);
    width_ = reader.Width();
    height_ = reader.Height();
    if (!reader.IsJpeg()) reduction_ = 1;
  }
  worker_ = std::thread([work = work_, path, reduction = reduction_] {
    std::string error;
    QImage reduced = Decode(path, reduction, work->stop, error);
    {
      const std::lock_guard<std::mutex> hold(work->lock);
      work->reduced = std::move(reduced);
      work->firstLookError = error;
      work->firstLookDone = true;
    }
    work->changed.notify_all();
    QImage full;
    if (error.empty()) full = Decode(path, 1, work->stop, error);
    const std::lock_guard<std::mutex> hold(work->lock);
    work->full = std::move(full);
    work->error = std::move(error);
    work->done = true;
    // Dropped by Qt if `notify` is gone by the time its loop gets to it.
    if (!work->stop.load() && work->notify != nullptr) {
      QMetaObject::invokeMethod(work->notify, work->ready, Qt::QueuedConnection);
    }
  });
}

TStagedPicture::~TStagedPicture() {
  work_->stop = true;
  if (worker_.joinable()) worker_.join();
}

void TStagedPicture::WaitForFirstLook() {
  std::unique_lock<std::mutex> hold(work_->lock);
  work_->changed.wait(hold, [this] { return work_->firstLookDone; });
  if (!work_->firstLookError.empty()) throw Exception(work_->firstLookError);
  reduced_ = work_->reduced;
}

void TStagedPicture::NotifyWhenFull(QObject* notify, std::function<void()> ready) {
  const std::lock_guard<std::mutex> hold(work_->lock);
  if (work_->done) {
    QMetaObject::invokeMethod(notify, ready, Qt::QueuedConnection);
    return;
  }
  work_->notify = notify;
  work_->ready = std::move(ready);
}

bool TStagedPicture::FullReady() const {
  const std::lock_guard<std::mutex> hold(work_->lock);
  return work_->done;
}

QImage TStagedPicture::TakeFull() {
  if (worker_.joinable()) worker_.join();
  if (!work_->error.empty()) throw Exception(work_->error);
  return work_->full;
}

// Shown one for one, the reduced pixels stand for the picture's.
void TStagedPicture::Draw(TCanvas& canvas, int x, int y) {
  PixelWrite write = canvas.BeginWrite();
  if (!write) return;
  const Raster& target = write.Pixels();
  QImage on(reinterpret_cast<uchar*>(target.pixels), target.width, target.height,
            static_cast<qsizetype>(target.stride) * 4, kCanvasFormat);
  const QRect placed = QRect(x, y, width_, height_) & on.rect();
  if (placed.isEmpty()) return;
  DrawZoomed(reduced_, reduction_, on, placed, QPoint(x, y));
  write.MarkWritten(placed.x(), placed.y(), placed.width(), placed.height());
}
