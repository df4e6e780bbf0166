// TBitmap: a pixel image of width by height, in the canvas's format, with a
// drawing surface made on first request. Bitmaps share pixel images: Assign
// takes the source's image without copying it (QImage's implicit sharing counts
// the holders and frees the image with the last of them; a write through a
// shared image's canvas copies it first, so no other holder sees the write).
#pragma once
#include <QImage>
#include <memory>

#include "canvas.h"
#include "graphic.h"

// A copy of a surface's pixels in the canvas's format; a null image when the
// surface keeps no pixels in memory. Throws EOutOfResources when the image
// cannot be had.
QImage CanvasImageOf(const Surface& surface);

class TBitmap final : public TGraphic {
 public:
  TBitmap() = default;
  ~TBitmap() override;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // The pixel image comes into being, filled white, once both sizes are
  // non-zero; a later change of size keeps the pixels that stay inside.
  // Throws EOutOfResources when the image cannot be had.
  void SetWidth(int width);
  void SetHeight(int height);

  TCanvas& Canvas();
  void Assign(const TBitmap& source);
  void Draw(TCanvas& canvas, int x, int y) override;
  ShownPixels Shown() override { return {image_, 1}; }

  // The pixels as they stand: a null image while a size is zero.
  const QImage& Image() const { return image_; }
  // Takes over an image of the canvas's format (the JPEG graphic's decoder).
  void SetImage(QImage image);

 private:
  void Resize(int width, int height);

  int width_ = 0;
  int height_ = 0;
  QImage image_;
  std::unique_ptr<TCanvas> canvas_;
};
