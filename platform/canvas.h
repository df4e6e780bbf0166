// TCanvas: a drawing surface over a QImage held as 0xFFBBGGRR words
// (QImage::Format_RGBX8888 read as little-endian 32-bit words), so a pixel is the
// program's 0x00BBGGRR colour with the top byte fixed. Serves bitmaps and the
// form alike. Coordinates are the image's own pixels, whatever device pixel
// ratio the image carries. The owner hears of every change through OnChange,
// and may exclude rectangles from drawing (the form keeps its buttons clear).
// The image must be in kCanvasFormat (or null); reads of an image in any other
// format see nothing, writes convert it first.
#pragma once
#include <QImage>
#include <QRect>
#include <functional>
#include <vector>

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

  // Rectangles that drawing never lands in, in canvas coordinates.
  void SetExcluded(std::vector<QRect> excluded) { excluded_ = std::move(excluded); }

  // Called once per drawing call with the rectangle it changed (once per pixel
  // for SetPixel), so keep it cheap: accumulate, repaint later.
  std::function<void(const QRect&)> OnChange;

  int Width() const override;
  int Height() const override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  // 0x00BBGGRR; kNoColour off the image.
  Colour Pixel(int x, int y) const override;
  void SetPixel(int x, int y, Colour colour) override;
  // Pixels (x, y) to (x + count - 1, y), clipped and excluded like SetPixel.
  void WriteRow(int x, int y, const Colour* colours, int count) override;
  PixelView View() const override;
  // The whole image. The excluded rectangles' pixels are saved here and put
  // back when the handle ends, so a writer through it never leaves a mark in
  // them.
  PixelWrite BeginWrite() override;

  QPoint PenPos() const { return {penX_, penY_}; }

 protected:
  void EndWrite(int x, int y, int w, int h) override;

 private:
  // An image to write: there, and in the canvas format (converted if need be).
  bool Ready();
  // An image to read: there, and in the canvas format already.
  bool Readable() const;
  bool MayDraw(long long x, long long y) const;
  // Copies each excluded rectangle (within the image) out of or back into
  // savedExcluded_.
  void CopyExcluded(bool restore);

  QImage* image_ = nullptr;
  std::vector<QRect> excluded_;
  // The excluded pixels, rectangle after rectangle, while a write handle is out.
  std::vector<std::uint32_t> savedExcluded_;
  int penX_ = 0;
  int penY_ = 0;
};

// QImage in the canvas's pixel format.
inline constexpr QImage::Format kCanvasFormat = QImage::Format_RGBX8888;
