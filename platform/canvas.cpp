/*
 * Writes to the image in two ways. LineTo, SetPixel and WriteRow leave out the excluded rectangles
 * as they go; BeginWrite hands out the raw pixels, and EndWrite puts the excluded ones back. Both
 * ways start with Ready, which may convert the image, while Pixel and View leave it alone.
 * OnChange is called after the pixels are in place, so a listener can read the result.
 */
#include "canvas.h"

#include <algorithm>

#include "geometry/line_raster.h"

bool TCanvas::Ready() {
  if (image_ == nullptr || image_->isNull()) return false;
  // Conversion replaces the pixels, so row pointers must be taken after this call.
  if (image_->format() != kCanvasFormat) *image_ = image_->convertToFormat(kCanvasFormat);
  return true;
}

bool TCanvas::Readable() const {
  return image_ != nullptr && !image_->isNull() && image_->format() == kCanvasFormat;
}

int TCanvas::Width() const { return image_ ? image_->width() : 0; }
int TCanvas::Height() const { return image_ ? image_->height() : 0; }

// Needs a non-null image, so callers run Ready first. The wide coordinates let far-off line pixels
// be tested before they are narrowed to int.
bool TCanvas::MayDraw(long long x, long long y) const {
  if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return false;
  for (const QRect& r : excluded_) {
    if (x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom()) return false;
  }
  return true;
}

void TCanvas::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
}

void TCanvas::LineTo(int x, int y) {
  if (Ready()) {
    QRect touched;
    ForEachLinePixel(penX_, penY_, x, y, [&](long long px, long long py) {
      if (!MayDraw(px, py)) return;
      auto* row = reinterpret_cast<std::uint32_t*>(image_->scanLine(static_cast<int>(py)));
      row[px] = kOpaqueBits;  // the default pen: solid black
      touched |= QRect(static_cast<int>(px), static_cast<int>(py), 1, 1);
    });
    if (!touched.isEmpty() && OnChange) OnChange(touched);
  }
  MoveTo(x, y);
}

Colour TCanvas::Pixel(int x, int y) const {
  if (!Readable() || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) {
    return kNoColour;
  }
  const auto* row = reinterpret_cast<const std::uint32_t*>(image_->constScanLine(y));
  return row[x] & kColourBits;
}

void TCanvas::SetPixel(int x, int y, Colour colour) {
  if (!Ready() || !MayDraw(x, y)) return;
  auto* row = reinterpret_cast<std::uint32_t*>(image_->scanLine(y));
  row[x] = (colour & kColourBits) | kOpaqueBits;
  if (OnChange) OnChange(QRect(x, y, 1, 1));
}

void TCanvas::WriteRow(int x, int y, const Colour* colours, int count) {
  if (!Ready() || y < 0 || y >= image_->height()) return;
  // Clipped in 64 bits so that x + count cannot overflow. With x = -3, count 10 and width 5,
  // columns 0 to 4 are written from colours[3] to colours[7].
  const long long first = std::max<long long>(x, 0);
  const long long end = std::min<long long>(static_cast<long long>(x) + count, image_->width());
  if (first >= end) return;
  // The excluded rectangles crossing this row, as column ranges [from, to).
  std::vector<std::pair<long long, long long>> skipped;
  for (const QRect& r : excluded_) {
    if (y >= r.top() && y <= r.bottom()) skipped.emplace_back(r.left(), r.left() + r.width());
  }
  std::sort(skipped.begin(), skipped.end());
  auto* row = reinterpret_cast<std::uint32_t*>(image_->scanLine(y));
  long long at = first;
  auto copyUpTo = [&](long long stop) {
    for (; at < std::min(stop, end); ++at) row[at] = (colours[at - x] & kColourBits) | kOpaqueBits;
  };
  // Sorted ranges allow one sweep, and the max copes with overlaps: over columns 0 to 9, [2, 5)
  // and [4, 7) leave 0, 1, 7, 8 and 9 written.
  for (const auto& [from, to] : skipped) {
    copyUpTo(from);
    at = std::max(at, to);
  }
  copyUpTo(end);
  if (OnChange) OnChange(QRect(static_cast<int>(first), y, static_cast<int>(end - first), 1));
}

PixelView TCanvas::View() const {
  if (!Readable()) return {};
  // constBits: reading must not detach an image that bitmaps share.
  return PixelView{reinterpret_cast<const std::uint32_t*>(image_->constBits()), image_->width(),
                   image_->height(), image_->bytesPerLine() / 4};
}

PixelWrite TCanvas::BeginWrite() {
  if (!Ready()) return {};
  // There is one set of saved pixels, so only one handle may be out at a time, and the excluded
  // list and image size must stay as they are until it ends.
  savedExcluded_.clear();
  CopyExcluded(false);
  return PixelWrite(*this, Raster{reinterpret_cast<std::uint32_t*>(image_->bits()), image_->width(),
                                  image_->height(), image_->bytesPerLine() / 4, kOpaqueBits});
}

// `at` walks the saved pixels in the same order both ways. Overlapping rectangles save their
// common pixels twice, both times before the writing, so either copy restores them correctly.
void TCanvas::CopyExcluded(bool restore) {
  std::size_t at = 0;
  for (const QRect& excluded : excluded_) {
    const QRect r = excluded & image_->rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(image_->scanLine(y)) + r.left();
      if (restore) {
        std::copy_n(savedExcluded_.begin() + static_cast<std::ptrdiff_t>(at), r.width(), row);
      } else {
        savedExcluded_.insert(savedExcluded_.end(), row, row + r.width());
      }
      at += static_cast<std::size_t>(r.width());
    }
  }
}

void TCanvas::EndWrite(int x, int y, int w, int h) {
  CopyExcluded(true);
  savedExcluded_.clear();
  if (w > 0 && h > 0 && OnChange) OnChange(QRect(x, y, w, h));
}
