/*
 * Draws part of a zoomed picture by averaging, for each target pixel, the block of source pixels
 * it covers. The source spans of the columns and rows are worked out once for the clipped part;
 * then each target row that meets the source sums its source rows channel by channel and writes
 * the rounded means. Enlarging takes the same path: its spans are one pixel long, so the mean is
 * that pixel.
 */
#include "zoomed_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Zoom products may land a hair below a whole number (0.67 * 300); a side is
// not cut short by that.
constexpr double kSlack = 1e-9;

// The source pixels [from, to) that a target pixel shows along one axis; an
// empty span off the source.
struct Span {
  int from = 0;
  int to = 0;
};

std::vector<Span> SpansOf(int first, int count, int origin, double zoom, int sourceLength) {
  std::vector<Span> spans(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    const int offset = first + k - origin;
    const int from = PictureIndexAt(offset, zoom);
    // At zoom 0.5 offset 3 shows pixels 6 and 7, the span [6, 8). At zoom 2 offsets 6 and 7 both
    // floor to 3, and from + 1 keeps offset 6 from getting an empty span.
    const int to = std::max(from + 1, PictureIndexAt(offset + 1, zoom));
    // Off the source both ends clamp to the same bound, which makes the span empty.
    spans[static_cast<std::size_t>(k)] = {std::clamp(from, 0, sourceLength),
                                          std::clamp(to, 0, sourceLength)};
  }
  return spans;
}

}  // namespace

int ZoomedLength(int length, double zoom) {
  return std::max(1, static_cast<int>(std::floor(length * zoom + kSlack)));
}

int PictureIndexAt(int offset, double zoom) { return static_cast<int>(std::floor(offset / zoom)); }

void DrawZoomed(const QImage& source, double zoom, QImage& target, const QRect& wanted,
                QPoint origin) {
  // Clipping comes first because the row writes below check no bounds of their own.
  const QRect part = wanted & target.rect();
  if (part.isEmpty() || source.isNull()) return;
  const std::vector<Span> columns =
      SpansOf(part.left(), part.width(), origin.x(), zoom, source.width());
  const std::vector<Span> rows =
      SpansOf(part.top(), part.height(), origin.y(), zoom, source.height());
  // Per target column: sums of red, green and blue over the span's pixels.
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(part.width()) * 3);
  for (int y = 0; y < part.height(); ++y) {
    const Span rowSpan = rows[static_cast<std::size_t>(y)];
    if (rowSpan.from >= rowSpan.to) continue;
    auto* to = reinterpret_cast<std::uint32_t*>(target.scanLine(part.top() + y)) + part.left();
    std::fill(sums.begin(), sums.end(), 0u);
    for (int r = rowSpan.from; r < rowSpan.to; ++r) {
      const auto* from = reinterpret_cast<const std::uint32_t*>(source.constScanLine(r));
      for (std::size_t x = 0; x < columns.size(); ++x) {
        for (int c = columns[x].from; c < columns[x].to; ++c) {
          const std::uint32_t word = from[c];
          sums[3 * x] += word & 0xFFu;
          sums[3 * x + 1] += (word >> 8) & 0xFFu;
          sums[3 * x + 2] += (word >> 16) & 0xFFu;
        }
      }
    }
    for (std::size_t x = 0; x < columns.size(); ++x) {
      const auto count = static_cast<std::uint32_t>(columns[x].to - columns[x].from) *
                         static_cast<std::uint32_t>(rowSpan.to - rowSpan.from);
      // A column beside the source keeps its target pixel, and the mean below is not asked to
      // divide by zero.
      if (count == 0) continue;
      // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives 4.
      const auto mean = [&](std::size_t k) { return (sums[3 * x + k] + count / 2) / count; };
      to[x] = 0xFF000000u | mean(0) | (mean(1) << 8) | (mean(2) << 16);
    }
  }
}
