#include "box_words.h"

#include <algorithm>

#include "geometry/block_region.h"
#include "geometry/box_footprint.h"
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
  // A copy costs its area: the shared rectangle once, or each box's own.
  const double area = (shared.x1 - shared.x0 + 1.0) * (shared.y1 - shared.y0 + 1.0);
  return area <= own ? shared : PictureRect{};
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

namespace {

// A worker's buffers, kept from box to box: its boxes' own copies and a band
// of output words. They only grow, so no box pays for allocating or clearing
// them, up to a size past which a thread would hold too much between calls.
struct BoxBuffers {
  std::vector<std::uint32_t> held;
  std::vector<RowSpan> spans;
  std::vector<std::uint32_t> painted;

  void Trim() {
    constexpr std::size_t kKept = std::size_t{1} << 22;  // words: 16 MiB
    if (held.size() > kKept) std::vector<std::uint32_t>().swap(held);
  }
};

std::uint32_t* Grown(std::vector<std::uint32_t>& words, std::size_t size) {
  if (words.size() < size) words.resize(size);
  return words.data();
}

// The box's own pixels: of its read rectangle, only each row's span, the
// rest left as it is (no inside sample reads it).
RegionView OwnWords(const StridedPicture& p, const BoxMap& map, Interpolation rule,
                    BoxBuffers& buffers) {
  const PictureRect rect = BoxReadRect(p.width, p.height, map, TapReach(rule));
  if (rect.Empty()) return RegionView(nullptr, 0, rect, p.width, p.height);
  BoxRowSpans(p.width, p.height, map, TapReach(rule), rect, buffers.spans);
  const int w = rect.x1 - rect.x0 + 1, h = rect.y1 - rect.y0 + 1;
  std::uint32_t* const words = Grown(buffers.held, static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const RowSpan span = buffers.spans[static_cast<std::size_t>(y)];
    const std::byte* row = p.data + static_cast<std::ptrdiff_t>(rect.y0 + y) * p.rowStride;
    std::uint32_t* to = words + static_cast<std::size_t>(y) * w;
    for (int x = span.x0; x <= span.x1; ++x) {
      const std::byte* pixel = row + static_cast<std::ptrdiff_t>(x) * p.columnStride;
      to[x - rect.x0] = std::to_integer<std::uint32_t>(pixel[0]) |
                        std::to_integer<std::uint32_t>(pixel[p.channelStride]) << 8 |
                        std::to_integer<std::uint32_t>(pixel[2 * p.channelStride]) << 16;
    }
  }
  return RegionView(words, w, rect, p.width, p.height);
}

// The low `Bytes` bytes of each word, in order, from `out` on; returns where
// they end.
template <int Bytes>
std::uint8_t* Unpacked(const std::uint32_t* words, std::size_t count, std::uint8_t* out) {
  for (std::size_t k = 0; k < count; ++k, out += Bytes) {
    for (int c = 0; c < Bytes; ++c) out[c] = static_cast<std::uint8_t>(words[k] >> (8 * c));
  }
  return out;
}

}  // namespace

void PaintBoxAsWords(const StridedPicture& picture, const BoxWords& shared, const BoxMap& map,
                     Interpolation rule, bool addAlpha, const std::uint8_t* fill,
                     std::uint8_t* out) {
  thread_local BoxBuffers buffers;
  const RegionView words = shared.view ? shared.view : OwnWords(picture, map, rule, buffers);
  BlockSampling sampling{rule, {}};
  if (addAlpha) {
    sampling.fill.transparent = true;
  } else {
    sampling.fill.colour = fill[0] | fill[1] << 8 | fill[2] << 16;
  }
  // A box wholly off the picture reads no pixel: one word stands for them.
  const std::uint32_t none = 0;
  const RegionView source =
      words ? words : RegionView(&none, 1, PictureRect{0, 0, 0, 0}, picture.width, picture.height);
  const BoxPainter painter(source, map, sampling);
  // Bands of rows of about kBand words, each unpacked as it is painted.
  constexpr int kBand = 1 << 16;
  const int width = painter.Width(), height = painter.Height();
  const int rows = std::max(1, kBand / width);
  std::uint32_t* const painted = Grown(buffers.painted, static_cast<std::size_t>(rows) * width);
  for (int top = 0; top < height; top += rows) {
    const int last = std::min(height - 1, top + rows - 1);
    painter.Paint(top, last, painted, width);
    const std::size_t count = static_cast<std::size_t>(last - top + 1) * width;
    out = addAlpha ? Unpacked<4>(painted, count, out) : Unpacked<3>(painted, count, out);
  }
  buffers.Trim();
}
