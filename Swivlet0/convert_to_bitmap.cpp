#include "convert_to_bitmap.h"

#include <memory>

#include "platform/bitmap.h"
#include "platform/image.h"

void ConvertToBitmap(TImage& image) {
  auto b = std::make_unique<TBitmap>();
  // The sizes and the draw must come before the picture is asked for its
  // bitmap: that question discards a JPEG undecoded.
  b->SetWidth(image.Picture.Width());
  b->SetHeight(image.Picture.Height());
  DrawGraphic(b->Canvas(), 0, 0, image.Picture.Graphic());
  image.Picture.Bitmap().Assign(*b);
  image.Repaint();
}
