// TStagedPicture: a big JPEG file's picture shown at once from a decode
// reduced by libjpeg's own scaling, while the full-resolution decode runs on
// a worker thread. The worker makes the reduced decode first and then the
// full one, so it can be started before the window exists. Its size is the whole picture's from the
// start, so presses count full-resolution pixels; a zoomed view shows the reduced pixels
// (ShownPixels) until the full ones are taken. The window stays responsive:
// only TakeFull waits. Memory: the full picture once, in the image the worker
// fills, plus the reduced one. Knows nothing of the form.
#pragma once
#include <QImage>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "graphic.h"

class PictureReader;

// The reader's picture decoded whole into an image of the canvas's format;
// stops with an empty image once `stop` is set. Throws what the reader
// throws, and EOutOfResources when the image cannot be had.
QImage DecodeToImage(PictureReader& reader, const std::atomic<bool>* stop = nullptr);

class TStagedPicture final : public TGraphic {
 public:
  // Reads the header now (throwing the reader's Exception, the cause alone)
  // and starts the worker on the decode `reduction` (2, 4 or 8) times smaller.
  TStagedPicture(const std::string& path, int reduction);
  // Stops the worker and waits for it.
  ~TStagedPicture() override;

  const std::string& Path() const { return path_; }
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

  std::string path_;
  int width_ = 0;
  int height_ = 0;
  int reduction_ = 1;
  QImage reduced_;
  std::shared_ptr<Work> work_;
  std::thread worker_;
};
