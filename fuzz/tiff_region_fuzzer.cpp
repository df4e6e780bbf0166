// libFuzzer target: a TIFF's region decoding against its whole decode. The
// input's last nine bytes choose the page and the rectangle (as fractions of
// the picture's size); the rest is the file. Wherever the whole decode
// succeeds, the rectangle read alone and read twice through the shared tile
// cache must give the same pixels; anything else is a finding. Failures must
// be Exceptions (one line each), never a crash, a leak or a hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "geometry/block_region.h"
#include "geometry/pixel_region.h"
#include "imaging/exception.h"
#include "imaging/read/picture_file.h"

namespace {

int Scaled(std::uint16_t fraction, int extent) {
  return static_cast<int>(static_cast<std::int64_t>(fraction) * extent / 65536);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  const std::uint8_t* tail = data + size - 9;
  std::uint16_t f[4];
  for (int k = 0; k < 4; ++k) f[k] = static_cast<std::uint16_t>(tail[2 * k] | tail[2 * k + 1] << 8);
  const int page = tail[8] % 4;
  const PictureLimits limits{.maxPixels = 4'000'000};
  const std::span<const std::uint8_t> file{data, size - 9};
  try {
    PictureReader reader(file, limits, page);
    const int W = reader.Width(), H = reader.Height();
    int x0 = Scaled(f[0], W), x1 = Scaled(f[1], W), y0 = Scaled(f[2], H), y1 = Scaled(f[3], H);
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    // A rectangle of at most 1024 x 1024 pixels: a picture may declare any
    // size, and the reader's limit is on the tiles decoded, not on this.
    x1 = std::min(x1, x0 + 1023);
    y1 = std::min(y1, y0 + 1023);
    const PictureRect rect{x0, y0, x1, y1};
    const std::ptrdiff_t w = x1 - x0 + 1;
    std::vector<Colour> alone(static_cast<std::size_t>(w) * (y1 - y0 + 1));
    std::vector<Colour> shared = alone;
    PictureReader(file, limits, page).ReadRect(PixelRegion{alone.data(), w, rect});
    reader.ReadRegion(PixelRegion{shared.data(), w, rect});
    reader.ReadRegion(PixelRegion{shared.data(), w, rect});
    if (shared != alone) std::abort();  // the cache changed the pixels

    if (static_cast<std::int64_t>(W) * H > limits.maxPixels) return 0;
    PictureReader whole(file, limits, page);
    std::vector<Colour> rows(static_cast<std::size_t>(W) * H);
    whole.ReadRows(rows.data(), W, H);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (alone[(y - y0) * w + (x - x0)] != rows[static_cast<std::size_t>(y) * W + x]) {
          std::abort();  // the rectangle differs from the whole decode
        }
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
