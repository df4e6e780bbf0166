#include "strided_smooth.h"

#include <cstdint>
#include <cstring>

#include "geometry/smooth_sample.h"
#include "sample_scale.h"
#include "strided_tiles.h"

namespace {

using strided::kFullScale;
using strided::Stored;

template <typename Sample, int Channels, bool AddAlpha>
void PaintRows(const StridedPicture& p, const BlockPlace& b, Interpolation rule,
               const void* fillBytes, int firstRow, int lastRow, void* outBytes) {
  constexpr int kOut = Channels + (AddAlpha ? 1 : 0);
  Sample fill[kOut];
  std::memcpy(fill, fillBytes, sizeof fill);
  const std::byte* const data = p.data;
  const std::ptrdiff_t rowStride = p.rowStride, columnStride = p.columnStride;
  const std::ptrdiff_t channelStride = p.channelStride;
  const auto pixelAt = [&](int x, int y) {
    return data + static_cast<std::ptrdiff_t>(y) * rowStride +
           static_cast<std::ptrdiff_t>(x) * columnStride;
  };
  // Strides need not be multiples of the sample's size.
  const auto read = [&](int x, int y, double* values) {
    const std::byte* pixel = pixelAt(x, y);
    for (int c = 0; c < Channels; ++c) {
      Sample sample;
      std::memcpy(&sample, pixel + c * channelStride, sizeof sample);
      values[c] = static_cast<double>(sample);
    }
  };
  const auto paintRun = [&](int i, int a, int z, Sample* out) {
    for (int j = a - b.N; j <= z - b.N; ++j) {
      const SamplePosition s = SampleAt(i, j, b.turn, b.centreX, b.centreY, p.width, p.height);
      if (!s.inside) {
        for (int c = 0; c < kOut; ++c) *out++ = fill[c];
        continue;
      }
      if (rule == Interpolation::Nearest) {
        const std::byte* pixel = pixelAt(static_cast<int>(s.sx), static_cast<int>(s.sy));
        for (int c = 0; c < Channels; ++c)
          std::memcpy(out++, pixel + c * channelStride, sizeof(Sample));
      } else {
        double values[4];
        Smoothed<4>(TapsAt(rule, s.sx, s.sy, p.width, p.height), Channels, read, values);
        for (int c = 0; c < Channels; ++c) *out++ = Stored<Sample>(values[c]);
      }
      if constexpr (AddAlpha) *out++ = static_cast<Sample>(kFullScale<Sample>);
    }
  };
  strided::PaintTiles<Sample, kOut>(p, b, fill, firstRow, lastRow, static_cast<Sample*>(outBytes),
                                    strided::kTileColumns, paintRun);
}

template <typename Sample, bool AddAlpha>
void PaintChannels(const StridedPicture& p, const BlockPlace& b, Interpolation rule,
                   const void* fill, int firstRow, int lastRow, void* out) {
  switch (p.channels) {
    case 1: return PaintRows<Sample, 1, AddAlpha>(p, b, rule, fill, firstRow, lastRow, out);
    case 3: return PaintRows<Sample, 3, AddAlpha>(p, b, rule, fill, firstRow, lastRow, out);
    // Four channels hold their own alpha.
    default: return PaintRows<Sample, 4, false>(p, b, rule, fill, firstRow, lastRow, out);
  }
}

template <typename Sample>
void PaintSamples(const StridedPicture& p, const BlockPlace& b, Interpolation rule, bool addAlpha,
                  const void* fill, int firstRow, int lastRow, void* out) {
  if (addAlpha) return PaintChannels<Sample, true>(p, b, rule, fill, firstRow, lastRow, out);
  PaintChannels<Sample, false>(p, b, rule, fill, firstRow, lastRow, out);
}

}  // namespace

void PaintStridedSmooth(const StridedPicture& picture, const BlockPlace& place, Interpolation rule,
                        bool addAlpha, const void* fill, int firstRow, int lastRow, void* out) {
  switch (picture.sampleBytes) {
    case 1:
      return PaintSamples<std::uint8_t>(picture, place, rule, addAlpha, fill, firstRow, lastRow,
                                        out);
    case 2:
      return PaintSamples<std::uint16_t>(picture, place, rule, addAlpha, fill, firstRow, lastRow,
                                         out);
    default:
      return PaintSamples<float>(picture, place, rule, addAlpha, fill, firstRow, lastRow, out);
  }
}
