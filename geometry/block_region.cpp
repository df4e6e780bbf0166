// Along a block row every stored coordinate is a monotone function of j (see
// inside_run.cpp), and so are the pixel column and row it truncates to: the
// pixels a row reads lie between those of its inside run's two ends. So the
// ends of every row's run give the exact rectangle, at two samples a row.
#include "block_region.h"

#include <algorithm>
#include <cmath>

#include "block/inside_run.h"
#include "rotated_block.h"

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
  // A smooth rule's taps lie within `reach` of the nearest pixel (see
  // smooth_sample.h) and are clamped to the picture.
  return PictureRect{std::max(rect.x0 - reach, 0), std::max(rect.y0 - reach, 0),
                     std::min(rect.x1 + reach, W - 1), std::min(rect.y1 + reach, H - 1)};
}
