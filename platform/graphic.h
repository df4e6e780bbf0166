// TGraphic: what a picture can hold, a bitmap or a JPEG. It knows its size,
// draws itself at its own size onto a canvas, and tells its holder of changes.
#pragma once
#include <QImage>
#include <functional>

class TCanvas;

// The pixels a graphic has at hand to show, in the canvas's format: the
// picture itself, or a picture `reduction` times smaller while only that is
// decoded (pixel (x, y) of it stands for the picture's pixels from
// (reduction x, reduction y) on). A null image: nothing to show.
struct ShownPixels {
  QImage image;
  int reduction = 1;
};

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }

  // Draws into the rectangle from (x, y) to (x + Width(), y + Height()) of the
  // canvas, one pixel for one; what falls off the canvas is left out.
  virtual void Draw(TCanvas& canvas, int x, int y) = 0;
  // What a zoomed view shows of the graphic.
  virtual ShownPixels Shown() = 0;

  // Set by the holder (the picture).
  std::function<void()> OnChange;

 protected:
  void Changed() {
    if (OnChange) OnChange();
  }
};

// Drawing a missing or empty graphic does nothing.
inline void DrawGraphic(TCanvas& canvas, int x, int y, TGraphic* graphic) {
  if (graphic != nullptr && !graphic->Empty()) graphic->Draw(canvas, x, y);
}
