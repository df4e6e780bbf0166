#include "strided_block.h"

#include <cstring>

#include "geometry/block/inside_run.h"

namespace {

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
  for (int row = firstRow; row <= lastRow; ++row) {
    const int i = b.N - row;
    // As the painter does: the samples outside the run are off the picture,
    // those in it are each tested by the formula itself.
    const ColumnRun run = InsideRun(b.turn, b.centreX, b.centreY, p.width, p.height, i, -b.N, b.N);
    int column = 0;
    for (; column < run.first + b.N; ++column) put(fill);
    for (int j = run.first; j <= run.last; ++j, ++column) {
      const SamplePosition s = SampleAt(i, j, b.turn, b.centreX, b.centreY, p.width, p.height);
      if (!s.inside) {
        put(fill);
        continue;
      }
      const std::byte* pixel = p.data + static_cast<std::ptrdiff_t>(s.sy) * p.rowStride +
                               static_cast<std::ptrdiff_t>(s.sx) * p.columnStride;
      for (int c = 0; c < Channels; ++c) {
        // Strides need not be multiples of the sample's size.
        std::memcpy(out++, pixel + c * p.channelStride, sizeof(Sample));
      }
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
