// TCanvas: a drawing surface over a QImage held as 0xFFBBGGRR words
// (QImage::Format_RGBX8888 read as little-endian 32-bit words), so a pixel is the
// program's 0x00BBGGRR colour with the top byte fixed. Serves bitmaps and the
// form alike; the owner hears of every change through OnChange, and may fence
// drawing off with a clip region (the form keeps its buttons clear).
#pragma once
#include <QImage>
#include <QRect>
#include <QRegion>
#include <functional>

#include "geometry/surface.h"

class TCanvas final : public Surface {
 public:
  TCanvas() = default;
  explicit TCanvas(QImage* image) : image_(image) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The image drawn on; not owned, converted to Format_RGBX8888 when needed.
  void SetImage(QImage* image) { image_ = image; }
  QImage* Image() const { return image_; }

  // Where drawing may land, in canvas coordinates; empty means the whole image.
  void SetClipRegion(const QRegion& clip) { clip_ = clip; }

  std::function<void(const QRect&)> OnChange;

  int Width() const override;
  int Height() const override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  // 0x00BBGGRR; 0xFFFFFFFF off the image, as a device context answers there.
  Colour Pixel(int x, int y) const override;
  void SetPixel(int x, int y, Colour colour) override;
  // Only when nothing is fenced off: the direct painter cannot clip.
  Raster DirectPixels() override;
  void Changed(int x, int y, int w, int h) override;

  QPoint PenPos() const { return {penX_, penY_}; }

 private:
  bool Ready() const;
  bool MayDraw(long long x, long long y) const;

  QImage* image_ = nullptr;
  QRegion clip_;
  int penX_ = 0;
  int penY_ = 0;
};

// QImage in the canvas's pixel format.
inline constexpr QImage::Format kCanvasFormat = QImage::Format_RGBX8888;
