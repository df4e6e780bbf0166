#include "rotated_block.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "block/block_painter.h"
#include "block/inside_run.h"

namespace {

// The part of the block that lies on the surface: rows and columns 0 to the
// returned value, inclusive; -1 when nothing of it does.
int LastOnSurface(int N, int extent) {
  const long long last = 2LL * N;
  return static_cast<int>(std::min<long long>(last, extent - 1LL));
}

// About what the processor's own caches hold, in pixels: pictures larger than
// this are read ahead, and blocks larger than this are written around the
// caches.
constexpr double kCachedPixels = 1 << 20;

// Threads for a block of `samples`: as requested (0: one per processor), but
// no more than the block keeps busy for longer than starting them takes.
int ThreadCount(int requested, double samples) {
  // Starting a thread costs about what painting this many samples does.
  constexpr double kSamplesPerThread = 1 << 18;
  const int wanted = requested > 0
                         ? requested
                         : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return static_cast<int>(std::min<double>(wanted, 1 + samples / kSamplesPerThread));
}

}  // namespace

BlockJob BlockJobFor(const RegionView& picture, BlockTurn turn, float centreX, float centreY, int N,
                     std::uint32_t fixedBits) {
  BlockJob job;
  job.pixels = picture.pixels;
  job.stride = picture.stride;
  job.x0 = picture.rect.x0;
  job.y0 = picture.rect.y0;
  if (!picture.rect.Empty()) {
    job.heldColumns = picture.rect.x1 - picture.rect.x0 + 1;
    job.heldRows = picture.rect.y1 - picture.rect.y0 + 1;
  }
  job.W = picture.width;
  job.H = picture.height;
  job.c = turn.c;
  job.s = turn.s;
  job.centreX = centreX;
  job.centreY = centreY;
  job.N = N;
  job.fixedBits = fixedBits;
  job.outside = OutsideColour | fixedBits;
  if (static_cast<double>(job.heldRows) * picture.stride > kCachedPixels) {
    // Eight rows down (the sample moves by (s, c) a row): far enough for the
    // line to arrive in time, near enough for it to be still cached when the
    // row gets there.
    job.readAhead = std::lround(8.0 * turn.s) + std::lround(8.0 * turn.c) * picture.stride;
  }
  return job;
}

BlockTurn TurnOf(float angle, float degToRadFactor) {
  const double radians = static_cast<double>(angle) * degToRadFactor;
  return {static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians))};
}

void DrawRotatedBlockReference(Surface& surface, SampledPicture& image, float CentreX,
                               float CentreY, int N, float Angle, float degToRadFactor) {
  const int W = image.Width();
  const int H = image.Height();
  const BlockTurn turn = TurnOf(Angle, degToRadFactor);
  const int lastRow = LastOnSurface(N, surface.Height());
  const int lastColumn = LastOnSurface(N, surface.Width());
  // Bottom row first (i = -N), each row left to right, as the block is defined.
  for (int row = lastRow; row >= 0; --row) {
    const int i = N - row;
    for (int column = 0; column <= lastColumn; ++column) {
      const SamplePosition p = SampleAt(i, column - N, turn, CentreX, CentreY, W, H);
      Colour colour = OutsideColour;
      if (p.inside) {
        colour = image.BitmapSurface().Pixel(static_cast<int>(p.sx), static_cast<int>(p.sy));
      }
      surface.SetPixel(column, row, colour);
    }
  }
}

void DrawRotatedBlock(Surface& surface, SampledPicture& image, float CentreX, float CentreY, int N,
                      float Angle, float degToRadFactor) {
  DrawRotatedBlock(surface, image, CentreX, CentreY, N, Angle, degToRadFactor, BlockOptions{});
}

void DrawRotatedBlock(Surface& surface, SampledPicture& image, float CentreX, float CentreY, int N,
                      float Angle, float degToRadFactor, const BlockOptions& options) {
  const PixelView picture = image.BitmapSurface().View();
  if (!picture || picture.width != image.Width() || picture.height != image.Height()) {
    DrawRotatedBlockReference(surface, image, CentreX, CentreY, N, Angle, degToRadFactor);
    return;
  }
  const int lastRow = LastOnSurface(N, surface.Height());
  const int lastColumn = LastOnSurface(N, surface.Width());
  if (lastRow < 0 || lastColumn < 0) return;

  PixelWrite target = surface.BeginWrite();
  BlockJob job = BlockJobFor(picture, TurnOf(Angle, degToRadFactor), CentreX, CentreY, N,
                             target.Pixels().fixedBits);
  job.stream = static_cast<bool>(target) && (lastRow + 1.0) * (lastColumn + 1.0) > kCachedPixels;
  const RowRoutines routines = ChooseRowRoutines(options.path, job);

  if (!target) {
    // A row at a time through the surface, bottom row first as the block is
    // defined; one thread, since the surface promises nothing about threads.
    // With stride 0 every row lands in the one buffer.
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(lastColumn) + 1);
    for (int row = lastRow; row >= 0; --row) {
      PaintBlockRows(job, routines, row, row, lastColumn, buffer.data(), 0);
      surface.WriteRow(0, row, buffer.data(), lastColumn + 1);
    }
    return;
  }
  const double samples = (lastRow + 1.0) * (lastColumn + 1.0);
  ForEachRowChunk(lastRow + 1, ThreadCount(options.threads, samples), [&](int first, int last) {
    PaintBlockRows(job, routines, first, last, lastColumn,
                   target.Pixels().pixels + first * target.Pixels().stride, target.Pixels().stride);
  });
  target.MarkWritten(0, 0, lastColumn + 1, lastRow + 1);
}

std::int64_t CountInsideSamples(int W, int H, float CentreX, float CentreY, int N, float Angle,
                                float degToRadFactor) {
  const BlockTurn turn = TurnOf(Angle, degToRadFactor);
  const bool runsExact = std::isfinite(turn.c) && std::isfinite(turn.s) && std::isfinite(CentreX) &&
                         std::isfinite(CentreY);
  std::int64_t inside = 0;
  // Row by row from the exact inside runs: O(N) searches, not (2N + 1)^2
  // samples. Rows are counted in 64 bits, so N = INT_MAX ends.
  for (std::int64_t i = -static_cast<std::int64_t>(N); i <= N; ++i) {
    const ColumnRun run = InsideRun(turn, CentreX, CentreY, W, H, static_cast<int>(i), -N, N);
    if (runsExact) {
      inside += std::max<std::int64_t>(0, static_cast<std::int64_t>(run.last) - run.first + 1);
      continue;
    }
    // A non-finite turn or centre: the run is only a bound, tested sample by
    // sample (such a block has N = 0 unless its points were not finite).
    for (std::int64_t j = run.first; j <= run.last; ++j) {
      inside +=
          SampleAt(static_cast<int>(i), static_cast<int>(j), turn, CentreX, CentreY, W, H).inside;
    }
  }
  return inside;
}
