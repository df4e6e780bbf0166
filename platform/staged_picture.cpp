/*
 * Decodes a picture on a worker thread in two stages, a reduced first look and then the full
 * pixels, while the GUI thread shows the first. Results pass through a shared work record, guarded
 * by its lock until the worker is joined. The GUI side waits for the first look before drawing,
 * asks to be notified of the end, and then takes the full image.
 */
#include "staged_picture.h"

#include <QMetaObject>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>

#include "canvas.h"
#include "imaging/exception.h"
#include "opened_picture_file.h"
#include "zoomed_drawing.h"

// What the worker and the GUI thread share, under the lock.
struct TStagedPicture::Work {
  // Atomic because the decoder polls it without the lock.
  std::atomic<bool> stop{false};
  LookHook look;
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

// Decodes the file, the reduced way when `reduction` > 1, until the work is
// stopped; the cause of a failure in `error`.
QImage Decode(OpenedPictureFile& file, int reduction, TStagedPicture::LookHook& look,
              const std::atomic<bool>& stop, std::string& error) {
  const bool full = reduction == 1;
  try {
    return file.Decode(reduction, [&](int rows) {
      // The hook runs before the flag is read, so a stop set during the look takes effect at once.
      if (look) look({full, rows, stop});
      return stop.load();
    });
  } catch (const Exception& e) {
    error = e.Message();
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  // Failure and stop both end in a null image; only a failure fills the error.
  return {};
}

}  // namespace

TStagedPicture::TStagedPicture(std::shared_ptr<OpenedPictureFile> file, int reduction,
                               LookHook hook)
    : file_(std::move(file)),
      width_(file_->Header().width),
      height_(file_->Header().height),
      reduction_(reduction),
      work_(std::make_shared<Work>()) {
  // Must precede the thread's start, since the worker reads the hook without the lock.
  work_->look = std::move(hook);
  worker_ = std::thread([work = work_, file = file_, reduction] {
    std::string error;
    QImage reduced = Decode(*file, reduction, work->look, work->stop, error);
    {
      const std::lock_guard<std::mutex> hold(work->lock);
      work->reduced = std::move(reduced);
      work->firstLookError = error;
      work->firstLookDone = true;
    }
    work->changed.notify_all();
    QImage full;
    // Skipped after a failure or a stop; the work still counts as done, with a null full image.
    if (error.empty() && !work->stop.load()) full = Decode(*file, 1, work->look, work->stop, error);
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
  // Set before the join, which otherwise would wait for the whole decode.
  work_->stop = true;
  work_->stop.notify_all();  // a look held by a test waits on it
  if (worker_.joinable()) worker_.join();
}

void TStagedPicture::WaitForFirstLook() {
  std::unique_lock<std::mutex> hold(work_->lock);
  work_->changed.wait(hold, [this] { return work_->firstLookDone; });
  if (!work_->firstLookError.empty()) throw Exception(work_->firstLookError);
  // Kept in a member so that drawing needs no lock.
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
  // Blocks until the worker ends; after that nothing else writes the record, so it is read without
  // the lock.
  if (worker_.joinable()) worker_.join();
  if (!work_->error.empty()) throw Exception(work_->error);
  return work_->full;
}

// Shown one for one, the reduced pixels stand for the picture's.
void TStagedPicture::Draw(TCanvas& canvas, int x, int y) {
  PixelWrite write = canvas.BeginWrite();
  if (!write) return;
  const Raster& target = write.Pixels();
  // Wraps the canvas's own pixels without copying; the stride counts pixels of 4 bytes.
  QImage on(reinterpret_cast<uchar*>(target.pixels), target.width, target.height,
            static_cast<qsizetype>(target.stride) * 4, kCanvasFormat);
  // Clipped to the canvas: a picture 100 wide at x = -10 on a canvas 50 wide covers columns 0 to
  // 49.
  const QRect placed = QRect(x, y, width_, height_) & on.rect();
  if (placed.isEmpty()) return;
  // The reduction serves as the zoom: at 4, column 3 of the reduced image fills picture columns 12
  // to 15.
  DrawZoomed(reduced_, reduction_, on, placed, QPoint(x, y));
  write.MarkWritten(placed.x(), placed.y(), placed.width(), placed.height());
}
