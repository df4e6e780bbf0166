/*
 * Ties the picture's change event to the control's bounds and passes invalidations and repaints on
 * to whatever hooks are set.
 */
#include "image.h"

TImage::TImage() {
  Picture.OnChange = [this] { PictureChanged(); };
}

void TImage::SetBounds(int left, int top, int width, int height) {
  bounds_ = QRect(left, top, width, height);
  Invalidate();
}

void TImage::Invalidate() {
  if (OnInvalidate) OnInvalidate();
}

void TImage::Repaint() {
  if (OnRepaint) OnRepaint();
}

Surface& TImage::BitmapSurface() { return Picture.Bitmap().Canvas(); }

void TImage::PictureChanged() {
  if (AutoSize && Picture.Width() > 0 && Picture.Height() > 0) {
    // Keeps the top-left corner; an emptied picture leaves the old size.
    bounds_.setSize(QSize(Picture.Width(), Picture.Height()));
  }
  Invalidate();
}
