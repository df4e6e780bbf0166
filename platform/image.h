// TImage: the image control's model, not a widget. It holds a picture, its
// rectangle on the form and the auto-size rule, and tells the form when to
// repaint it. To the geometry routines it is the picture they sample: its size
// is the picture's, and every read asks the picture for its bitmap anew.
#pragma once
#include <QRect>
#include <functional>

#include "events.h"
#include "geometry/surface.h"
#include "picture.h"

class TImage final : public SampledPicture, public TObject {
 public:
  TImage();

  TPicture Picture;

  // When on, a change of the picture that leaves both its sizes positive makes
  // them the control's size.
  bool AutoSize = false;

  // The control's rectangle in the form's client coordinates.
  QRect BoundsRect() const { return bounds_; }
  void SetBounds(int left, int top, int width, int height);

  // Set by the form. A change of the picture or the bounds invalidates the
  // control; ConvertToBitmap asks for a repaint in its own right. The form
  // answers both the same way, but they are told apart.
  std::function<void()> OnInvalidate;
  std::function<void()> OnRepaint;
  void Invalidate();
  void Repaint();

  // The sampled picture: the picture's size and its bitmap's canvas.
  int Width() const override { return Picture.Width(); }
  int Height() const override { return Picture.Height(); }
  Surface& BitmapSurface() override;

 private:
  void PictureChanged();

  QRect bounds_;
};
