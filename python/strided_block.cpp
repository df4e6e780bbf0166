#include "strided_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/block/inside_run.h"

namespace {

// Samples are placed a stretch of a row at a time: the placing is plain
// arithmetic the compiler turns into vector code, the copying follows. A
// tile is kTileRows rows of one stretch.
constexpr int kStretch = 64;
constexpr int kTileRows = 32;
// As in the painter: rows this short are cheaper to place sample by sample
// than to search for their inside run.
constexpr int kShortRow = 256;

// The picture column and row of samples j = jFirst .. jFirst + count - 1 of
// block row i, by the sample formula itself; row -1 where it is off the
// picture. Built for AVX2 too, chosen when the processor has it: vector
// lanes round as the scalar operations do, and nothing is contracted.
__attribute__((target_clones("avx2", "default")))
void PlaceStretch(const BlockPlace& b, int W, int H, int i, int jFirst, int count, int* columns,
                  int* rows) {
  for (int k = 0; k < count; ++k) {
    const SamplePosition s = SampleAt(i, jFirst + k, b.turn, b.centreX, b.centreY, W, H);
    // s.inside, tested without branches so that the loop stays one vector
    // body (a NaN fails every comparison here too).
    const bool inside = (s.sx >= 0.0f) & (static_cast<double>(s.sx) < W) & (s.sy >= 0.0f) &
                        (static_cast<double>(s.sy) < H);
    columns[k] = inside ? static_cast<int>(s.sx) : 0;
    rows[k] = inside ? static_cast<int>(s.sy) : -1;
  }
}

template <typename Sample, int Channels>
void PaintRows(const StridedPicture& p, const BlockPlace& b, const void* fillBytes, int firstRow,
               int lastRow, void* outBytes) {
  Sample fill[Channels];
  std::memcpy(fill, fillBytes, sizeof fill);
  const std::ptrdiff_t rowSamples = static_cast<std::ptrdiff_t>(2 * b.N + 1) * Channels;
  Sample* const block = static_cast<Sample*>(outBytes);
  const auto fillSpan = [&](Sample* out, int count) {
    for (int k = 0; k < count; ++k) {
      for (int c = 0; c < Channels; ++c) *out++ = fill[c];
    }
  };
  // Held apart from `p`: the samples written could alias it, as far as the
  // compiler knows.
  const std::byte* const data = p.data;
  const std::ptrdiff_t rowStride = p.rowStride, columnStride = p.columnStride;
  const std::ptrdiff_t channelStride = p.channelStride;
  // As the painter reads ahead: the pixel of the same sample eight block rows
  // further down (the sample moves by (s, c) a row), whose line turned rows
  // keep the processor from fetching by itself. Changes no sample.
  const std::ptrdiff_t readAhead = std::lround(8.0 * b.turn.s) * columnStride +
                                   std::lround(8.0 * b.turn.c) * rowStride;
  int columns[kStretch], rows[kStretch];
  // As the painter does, in tiles some rows high and a stretch wide, so that
  // the lines a turned row reads are still cached for the rows after it.
  for (int top = firstRow; top <= lastRow; top += kTileRows) {
    const int tileRows = std::min(lastRow - top + 1, kTileRows);
    // Each row's inside run as columns first[k] .. last[k]: outside it every
    // sample is off the picture; in it each is tested by the formula itself.
    int first[kTileRows], last[kTileRows];
    int from = 2 * b.N + 1, to = -1;
    for (int k = 0; k < tileRows; ++k) {
      const ColumnRun run =
          2 * b.N < kShortRow
              ? ColumnRun{-b.N, b.N}
              : InsideRun(b.turn, b.centreX, b.centreY, p.width, p.height, b.N - (top + k), -b.N,
                          b.N);
      first[k] = run.first + b.N;
      last[k] = run.last + b.N;
      Sample* const out = block + (top + k - firstRow) * rowSamples;
      if (first[k] > last[k]) {
        fillSpan(out, 2 * b.N + 1);
        continue;
      }
      fillSpan(out, first[k]);
      fillSpan(out + (last[k] + 1) * Channels, 2 * b.N - last[k]);
      from = std::min(from, first[k]);
      to = std::max(to, last[k]);
    }
    for (int left = from; left <= to; left += kStretch) {
      const int right = std::min(to, left + kStretch - 1);
      for (int k = 0; k < tileRows; ++k) {
        const int a = std::max(first[k], left), z = std::min(last[k], right);
        if (a > z) continue;
        PlaceStretch(b, p.width, p.height, b.N - (top + k), a - b.N, z - a + 1, columns, rows);
        Sample* out = block + (top + k - firstRow) * rowSamples + a * Channels;
        for (int m = 0; m <= z - a; ++m) {
          if (rows[m] < 0) {
            for (int c = 0; c < Channels; ++c) *out++ = fill[c];
            continue;
          }
          const std::byte* pixel = data + static_cast<std::ptrdiff_t>(rows[m]) * rowStride +
                                   static_cast<std::ptrdiff_t>(columns[m]) * columnStride;
          if ((m & 3) == 0) __builtin_prefetch(pixel + readAhead);
          for (int c = 0; c < Channels; ++c) {
            // Strides need not be multiples of the sample's size.
            std::memcpy(out++, pixel + c * channelStride, sizeof(Sample));
          }
        }
      }
    }
  }
}

template <typename Sample>
void PaintChannels(const StridedPicture& p, const BlockPlace& b, const void* fill, int firstRow,
                   int lastRow, void* out) {
  switch (p.channels) {
    case 1: return PaintRows<Sample, 1>(p, b, fill, firstRow, lastRow, out);
    case 3: return PaintRows<Sample, 3>(p, b, fill, firstRow, lastRow, out);
    default: return PaintRows<Sample, 4>(p, b, fill, firstRow, lastRow, out);
  }
}

}  // namespace

void PaintStridedBlock(const StridedPicture& picture, const BlockPlace& place, const void* fill,
                       int firstRow, int lastRow, void* out) {
  switch (picture.sampleBytes) {
    case 1: return PaintChannels<std::uint8_t>(picture, place, fill, firstRow, lastRow, out);
    case 2: return PaintChannels<std::uint16_t>(picture, place, fill, firstRow, lastRow, out);
    default: return PaintChannels<std::uint32_t>(picture, place, fill, firstRow, lastRow, out);
  }
}
