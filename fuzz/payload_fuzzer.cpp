// libFuzzer target: a stored picture payload read into a picture and, when
// small enough to be quick, decoded and drawn onto a bitmap as at start-up.
#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/exception.h"
#include "platform/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TPicture picture;
  try {
    picture.LoadFromPayload({data, size});
    if (static_cast<std::int64_t>(picture.Width()) * picture.Height() <= 4'000'000) {
      TBitmap b;
      b.SetWidth(picture.Width());
      b.SetHeight(picture.Height());
      DrawGraphic(b.Canvas(), 0, 0, picture.Graphic());
      picture.Bitmap().Assign(b);
    }
  } catch (const Exception&) {
  }
  return 0;
}
