#include "strided_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/block/inside_run.h"

namespace {

// Samples are placed a stretch of a row at a time: the placing is plain
// arithmetic the compiler turns into vector code, the copying follows.
constexpr int kStretch = 256;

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
  const int side = 2 * b.N + 1;
  Sample* out = static_cast<Sample*>(outBytes);
  const auto put = [&](const Sample* from) {
    for (int c = 0; c < Channels; ++c) *out++ = from[c];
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
  for (int row = firstRow; row <= lastRow; ++row) {
    const int i = b.N - row;
    // As the painter does: the samples outside the run are off the picture,
    // those in it are each tested by the formula itself.
    const ColumnRun run = InsideRun(b.turn, b.centreX, b.centreY, p.width, p.height, i, -b.N, b.N);
    int column = 0;
    for (; column < run.first + b.N; ++column) put(fill);
    for (int j = run.first; j <= run.last; j += kStretch) {
      const int count = std::min(kStretch, run.last - j + 1);
      PlaceStretch(b, p.width, p.height, i, j, count, columns, rows);
      for (int k = 0; k < count; ++k) {
        if (rows[k] < 0) {
          put(fill);
          continue;
        }
        const std::byte* pixel = data + static_cast<std::ptrdiff_t>(rows[k]) * rowStride +
                                 static_cast<std::ptrdiff_t>(columns[k]) * columnStride;
        if ((k & 3) == 0) __builtin_prefetch(pixel + readAhead);
        for (int c = 0; c < Channels; ++c) {
          // Strides need not be multiples of the sample's size.
          std::memcpy(out++, pixel + c * channelStride, sizeof(Sample));
        }
      }
      column += count;
    }
    for (; column < side; ++column) put(fill);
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
