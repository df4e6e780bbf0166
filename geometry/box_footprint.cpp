#include "box_footprint.h"

#include <algorithm>
#include <cmath>

#include "box_sample.h"

void BoxRowSpans(int W, int H, const BoxMap& map, int reach, const PictureRect& rect,
                 std::vector<RowSpan>& spans) {
  spans.assign(rect.Empty() ? 0 : static_cast<std::size_t>(rect.y1 - rect.y0 + 1), RowSpan{});
  if (rect.Empty()) return;
  // Every sample lies in the quadrilateral of the outermost sub-samples of
  // the corner pixels (the map sends the output's rectangle onto a convex
  // one), and its taps within reach + 1/2 of it; two more pixels cover the
  // stored singles' rounding with room to spare.
  const int sx = map.samplesX, sy = map.samplesY;
  const int i1 = map.OutputWidth() - 1, j1 = map.OutputHeight() - 1;
  const double u0 = BoxSubOffset(0, sx), u1 = BoxSubOffset(sx - 1, sx);
  const double v0 = BoxSubOffset(0, sy), v1 = BoxSubOffset(sy - 1, sy);
  const SamplePosition corners[4] = {
      BoxSampleFrom(map, BoxColumnU(map, 0, u0), BoxRowTermsAt(map, 0, v0), W, H),
      BoxSampleFrom(map, BoxColumnU(map, i1, u1), BoxRowTermsAt(map, 0, v0), W, H),
      BoxSampleFrom(map, BoxColumnU(map, i1, u1), BoxRowTermsAt(map, j1, v1), W, H),
      BoxSampleFrom(map, BoxColumnU(map, 0, u0), BoxRowTermsAt(map, j1, v1), W, H),
  };
  const double r = reach + 2.0;
  for (int y = rect.y0; y <= rect.y1; ++y) {
    // The part of each side within the band of rows y - r .. y + r: the
    // quadrilateral's extent across the band lies on its sides.
    const double low = y - r, high = y + r;
    double left = INFINITY, right = -INFINITY;
    for (int k = 0; k < 4; ++k) {
      const SamplePosition& p = corners[k];
      const SamplePosition& q = corners[(k + 1) % 4];
      double t0 = 0, t1 = 1;
      if (p.sy == q.sy) {
        if (p.sy < low || p.sy > high) continue;
      } else {
        const double dy = static_cast<double>(q.sy) - p.sy;
        t0 = (low - p.sy) / dy, t1 = (high - p.sy) / dy;
        if (t0 > t1) std::swap(t0, t1);
        t0 = std::max(t0, 0.0), t1 = std::min(t1, 1.0);
        if (t0 > t1) continue;
      }
      const double dx = static_cast<double>(q.sx) - p.sx;
      const double xa = p.sx + t0 * dx, xb = p.sx + t1 * dx;
      left = std::min({left, xa, xb}), right = std::max({right, xa, xb});
    }
    if (!(left <= right)) continue;
    RowSpan& span = spans[static_cast<std::size_t>(y - rect.y0)];
    span.x0 = static_cast<int>(std::max<double>(std::floor(left - r), rect.x0));
    span.x1 = static_cast<int>(std::min<double>(std::ceil(right + r), rect.x1));
  }
}
