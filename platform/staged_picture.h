// TStagedPicture: a big JPEG file's picture shown at once from a decode
// reduced by libjpeg's own scaling, while the full-resolution decode runs on
// a worker thread. The worker makes the reduced decode first and then the
// full one, both from the one opened file (opened_picture_file.h), so it can
// be started before the window exists. Its size is the whole picture's from
// the start, so presses count full-resolution pixels; a zoomed view shows the
// reduced pixels (ShownPixels) until the full ones are taken. The window
// stays responsive: only TakeFull waits, and letting go of the picture stops
// the worker at its decoder's next step. Memory: the full picture once, in
// the image the worker fills, plus the reduced one. Knows nothing of the form.
#pragma once
#include <QImage>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "graphic.h"

class OpenedPictureFile;

class TStagedPicture final : public TGraphic {
 public:
  // What the worker tells at each look at its stop flag, on its own thread:
  // which decode looks (not full: the reduced first look), with how many of
  // its rows done, and the flag. For tests, which may hold the worker there.
  struct Look {
    bool full;
    int rows;
    const std::atomic<bool>& stop;
  };
  using LookHook = std::function<void(const Look&)>;

  // Starts the worker on the file's decode `reduction` (2, 4 or 8) times
  // smaller, then on its full pixels; the file DecodesReduced().
  TStagedPicture(std::shared_ptr<OpenedPictureFile> file, int reduction, LookHook hook = {});
  // Stops the worker and waits for it.
  ~TStagedPicture() override;

  const OpenedPictureFile& File() const { return *file_; }
  int Reduction() const { return reduction_; }
  // Waits for the reduced decode; throws what ended it.
  void WaitForFirstLook();
  // `ready` runs on `notify`'s thread through its event loop once the worker
  // has finished, well or not (at once if it has); not at all when this is
  // destroyed first.
  void NotifyWhenFull(QObject* notify, std::function<void()> ready);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Draw(TCanvas& canvas, int x, int y) override;
  ShownPixels Shown() override { return {reduced_, reduction_}; }

  bool FullReady() const;
  // Waits for the worker, then hands over the full-resolution pixels, or
  // throws the Exception that ended the full decode (the cause alone).
  QImage TakeFull();

 private:
  struct Work;

  std::shared_ptr<OpenedPictureFile> file_;
  int width_ = 0;
  int height_ = 0;
  int reduction_ = 1;
  QImage reduced_;
  std::shared_ptr<Work> work_;
  std::thread worker_;
};
