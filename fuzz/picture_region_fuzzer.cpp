// libFuzzer target: swivlet-rotate's decoding of only the rectangle a block
// reads, against the whole decode. The input's last eight bytes choose the
// rectangle (as fractions of the picture's size); the rest is read as the
// picture file, so the picture-file seeds serve as they are (decoders stop at
// the picture's end). Both are of the picture as shown, its Exif orientation
// applied. Wherever the whole decode succeeds, the rectangle must decode to
// the same pixels; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "geometry/block_region.h"
#include "geometry/pixel_region.h"
#include "imaging/exception.h"
#include "imaging/read/oriented_reader.h"
#include "imaging/read/picture_file.h"
#include "imaging/read/region_picture.h"

namespace {

int Scaled(std::uint16_t fraction, int extent) {
  return static_cast<int>(static_cast<std::int64_t>(fraction) * extent / 65536);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const std::uint8_t* tail = data + size - 8;
  std::uint16_t f[4];
  for (int k = 0; k < 4; ++k) f[k] = static_cast<std::uint16_t>(tail[2 * k] | tail[2 * k + 1] << 8);
  const PictureLimits limits{.maxPixels = 4'000'000};
  try {
    PictureReader stored({data, size}, limits);
    OrientedReader reader(stored, true);
    const int W = reader.Width(), H = reader.Height();
    int x0 = Scaled(f[0], W), x1 = Scaled(f[1], W), y0 = Scaled(f[2], H), y1 = Scaled(f[3], H);
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    const PictureRect rect{x0, y0, x1, y1};
    // Before the rows are mapped, as the tool does.
    reader.Stored().CheckLimit(reader.StoredRect(rect).y1);
    RegionPicture region(W, H, rect);
    const PixelRegion held = region.Pixels();
    reader.ReadRect(held);

    PictureReader again({data, size}, limits);
    OrientedReader shown(again, true);
    RasterPicture whole = ReadShownPicture(shown);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (*held.At(x, y) != whole.Bitmap().Pixels()[static_cast<std::size_t>(y) * W + x]) {
          std::abort();  // the rectangle differs from the whole decode
        }
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
