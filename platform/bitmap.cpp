/*
 * Holds a bitmap's size and pixel image, and calls Changed() when they are replaced or the canvas
 * reports drawing. The canvas is given the address of the image member, not of the pixels, so it
 * goes on working after a resize, Assign or SetImage has put another image there. Draw copies rows
 * directly into another canvas's pixels.
 */
#include "bitmap.h"

#include <algorithm>
#include <cstring>

#include "imaging/exception.h"

QImage CanvasImageOf(const Surface& surface) {
  const PixelView view = surface.View();
  if (!view) return {};
  QImage image(view.width, view.height, kCanvasFormat);
  if (image.isNull()) throw EOutOfResources();
  for (int y = 0; y < view.height; ++y) {
    const std::uint32_t* from = view.pixels + y * view.stride;
    auto* to = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < view.width; ++x) to[x] = (from[x] & kColourBits) | kOpaqueBits;
  }
  return image;
}

TBitmap::~TBitmap() = default;

void TBitmap::SetWidth(int width) { Resize(width, height_); }
void TBitmap::SetHeight(int height) { Resize(width_, height); }

// The sizes arrive one at a time: width 100 with height 0 is stored with a null image, and setting
// height 50 then makes a 100 x 50 one. The members change only after the allocation, so
// EOutOfResources leaves the bitmap as it was.
void TBitmap::Resize(int width, int height) {
  if (width == width_ && height == height_) return;
  QImage image;
  if (width > 0 && height > 0) {
    image = QImage(width, height, kCanvasFormat);
    if (image.isNull()) throw EOutOfResources();
    image.fill(Qt::white);
    if (!image_.isNull()) {
      const int rows = std::min(height, image_.height());
      const auto bytes = static_cast<std::size_t>(std::min(width, image_.width())) * 4;
      for (int y = 0; y < rows; ++y) std::memcpy(image.scanLine(y), image_.constScanLine(y), bytes);
    }
  }
  width_ = width;
  height_ = height;
  image_ = std::move(image);
  Changed();
}

TCanvas& TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TCanvas>(&image_);
    canvas_->OnChange = [this](const QRect&) { Changed(); };
  }
  return *canvas_;
}

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  image_ = source.image_;
  width_ = source.width_;
  height_ = source.height_;
  Changed();
}

void TBitmap::SetImage(QImage image) {
  image_ = std::move(image);
  width_ = image_.width();
  height_ = image_.height();
  Changed();
}

void TBitmap::Draw(TCanvas& canvas, int x, int y) {
  if (image_.isNull()) return;
  PixelWrite write = canvas.BeginWrite();
  if (!write) return;
  const Raster& target = write.Pixels();
  // Clips to the target: a bitmap 100 wide at x = -10 on a canvas 60 wide covers columns 0 to 59,
  // and each row is read from source column 0 - (-10) = 10.
  const QRect placed = QRect(x, y, width_, height_) & QRect(0, 0, target.width, target.height);
  if (placed.isEmpty()) return;
  const auto bytes = static_cast<std::size_t>(placed.width()) * 4;
  for (int row = placed.top(); row <= placed.bottom(); ++row) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(image_.constScanLine(row - y));
    std::memcpy(target.pixels + row * target.stride + placed.left(), from + (placed.left() - x),
                bytes);
  }
  write.MarkWritten(placed.x(), placed.y(), placed.width(), placed.height());
}
