#include "box_words.h"

#include <algorithm>

#include "geometry/block_region.h"
#include "geometry/box_painter.h"

bool PaintsBoxesAsWords(const StridedPicture& p) { return p.sampleBytes == 1 && p.channels == 3; }

PictureRect SharedBoxRect(int W, int H, const std::vector<BoxMap>& maps, Interpolation rule) {
  PictureRect shared;
  double own = 0;
  for (const BoxMap& map : maps) {
    const PictureRect rect = BoxReadRect(W, H, map, TapReach(rule));
    if (rect.Empty()) continue;
    own += (rect.x1 - rect.x0 + 1.0) * (rect.y1 - rect.y0 + 1.0);
    shared = shared.Empty()
                 ? rect
                 : PictureRect{std::min(shared.x0, rect.x0), std::min(shared.y0, rect.y0),
                               std::max(shared.x1, rect.x1), std::max(shared.y1, rect.y1)};
  }
  if (shared.Empty()) return shared;
  // Copied once, the shared rectangle costs what the boxes' own would, within
  // a factor a copy's speed repays.
  const double area = (shared.x1 - shared.x0 + 1.0) * (shared.y1 - shared.y0 + 1.0);
  return area <= 4 * own ? shared : PictureRect{};
}

BoxWords WordsOf(const StridedPicture& p, const PictureRect& rect) {
  BoxWords held;
  if (rect.Empty()) {
    held.view = RegionView(nullptr, 0, rect, p.width, p.height);
    return held;
  }
  const int w = rect.x1 - rect.x0 + 1, h = rect.y1 - rect.y0 + 1;
  held.words.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const std::byte* row = p.data + static_cast<std::ptrdiff_t>(rect.y0 + y) * p.rowStride +
                           static_cast<std::ptrdiff_t>(rect.x0) * p.columnStride;
    std::uint32_t* to = held.words.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      const std::byte* pixel = row + static_cast<std::ptrdiff_t>(x) * p.columnStride;
      to[x] = std::to_integer<std::uint32_t>(pixel[0]) |
              std::to_integer<std::uint32_t>(pixel[p.channelStride]) << 8 |
              std::to_integer<std::uint32_t>(pixel[2 * p.channelStride]) << 16;
    }
  }
  held.view = RegionView(held.words.data(), w, rect, p.width, p.height);
  return held;
}

void PaintBoxAsWords(const StridedPicture& picture, const BoxWords& shared, const BoxMap& map,
                     Interpolation rule, bool addAlpha, const std::uint8_t* fill,
                     std::uint8_t* out) {
  BoxWords own;
  const BoxWords* words = &shared;
  if (!shared.view) {
    own = WordsOf(picture, BoxReadRect(picture.width, picture.height, map, TapReach(rule)));
    words = &own;
  }
  BlockSampling sampling{rule, {}};
  if (addAlpha) {
    sampling.fill.transparent = true;
  } else {
    sampling.fill.colour = fill[0] | fill[1] << 8 | fill[2] << 16;
  }
  // A box wholly off the picture reads no pixel: one word stands for them.
  const std::uint32_t none = 0;
  const RegionView source =
      words->view ? words->view
                  : RegionView(&none, 1, PictureRect{0, 0, 0, 0}, picture.width, picture.height);
  const BoxPainter painter(source, map, sampling);
  const int width = painter.Width();
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
  const int bytes = addAlpha ? 4 : 3;
  for (int j = 0; j < painter.Height(); ++j) {
    painter.Paint(j, j, row.data(), width);
    for (const std::uint32_t word : row) {
      for (int c = 0; c < bytes; ++c) *out++ = static_cast<std::uint8_t>(word >> (8 * c));
    }
  }
}
