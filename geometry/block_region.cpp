// Along a block row every stored coordinate is a monotone function of j (see
// inside_run.cpp), and so are the pixel column and row it truncates to: the
// pixels a row reads lie between those of its inside run's two ends. So the
// ends of every row's run give the exact rectangle, at two samples a row.
#include "block_region.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "block/inside_run.h"
#include "box_sample.h"
#include "pixel_region.h"
#include "rotated_block.h"

namespace {

// A smooth rule's taps lie within `reach` of the nearest pixel (see
// smooth_sample.h) and are clamped to the picture.
PictureRect Reached(const PictureRect& nearest, int W, int H, int reach) {
  return PictureRect{std::max(nearest.x0 - reach, 0), std::max(nearest.y0 - reach, 0),
                     std::min(nearest.x1 + reach, W - 1), std::min(nearest.y1 + reach, H - 1)};
}

}  // namespace

PictureRect BlockReadRect(int W, int H, float CentreX, float CentreY, int N, float Angle,
                          float degToRadFactor, int reach) {
  const BlockTurn turn = TurnOf(Angle, degToRadFactor);
  PictureRect rect{W, H, -1, -1};
  // A non-finite turn or centre puts every sample off the picture: a NaN
  // fails each bound, and an infinite coordinate fails one.
  if (!std::isfinite(turn.c) || !std::isfinite(turn.s) || !std::isfinite(CentreX) ||
      !std::isfinite(CentreY)) {
    return PictureRect{};
  }
  for (int i = -N; i <= N; ++i) {
    const ColumnRun run = InsideRun(turn, CentreX, CentreY, W, H, i, -N, N);
    if (run.first > run.last) continue;
    for (const int j : {run.first, run.last}) {
      const SamplePosition p = SampleAt(i, j, turn, CentreX, CentreY, W, H);
      const int x = static_cast<int>(p.sx), y = static_cast<int>(p.sy);
      rect.x0 = std::min(rect.x0, x);
      rect.x1 = std::max(rect.x1, x);
      rect.y0 = std::min(rect.y0, y);
      rect.y1 = std::max(rect.y1, y);
    }
  }
  if (rect.x1 < 0) return PictureRect{};
  return Reached(rect, W, H, reach);
}

PictureRect BoxReadRect(int W, int H, const BoxMap& map, int reach) {
  // Along each output row and column a coordinate is monotone (the map is
  // affine, or projective with a positive denominator), so its extremes are
  // at the output's corner samples (the outer sub-samples of the corner
  // pixels); the extra pixel covers their rounding.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  const int sx = map.samplesX, sy = map.samplesY;
  for (const auto& [i, du] : {std::pair(0, BoxSubOffset(0, sx)),
                              std::pair(map.OutputWidth() - 1, BoxSubOffset(sx - 1, sx))}) {
    for (const auto& [j, dv] : {std::pair(0, BoxSubOffset(0, sy)),
                                std::pair(map.OutputHeight() - 1, BoxSubOffset(sy - 1, sy))}) {
      const SamplePosition p =
          BoxSampleFrom(map, BoxColumnU(map, i, du), BoxRowTermsAt(map, j, dv), W, H);
      x0 = std::fmin(x0, p.sx), x1 = std::fmax(x1, p.sx);
      y0 = std::fmin(y0, p.sy), y1 = std::fmax(y1, p.sy);
    }
  }
  if (!(x1 >= 0 && y1 >= 0 && x0 < W && y0 < H)) return PictureRect{};
  const PictureRect rect{static_cast<int>(std::fmax(std::floor(x0) - 1, 0)),
                         static_cast<int>(std::fmax(std::floor(y0) - 1, 0)),
                         static_cast<int>(std::fmin(std::floor(x1) + 1, W - 1)),
                         static_cast<int>(std::fmin(std::floor(y1) + 1, H - 1))};
  return Reached(rect, W, H, reach);
}

void RequireHeld(const RegionView& picture, const PictureRect& read) {
  if (!picture.HoldsWhole() && !RectHolds(picture.rect, read)) {
    throw std::logic_error("the picture's held pixels lack some the painter reads");
  }
}
