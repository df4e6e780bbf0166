#include "strided_box.h"

#include <cstring>

#include "geometry/box_sample.h"
#include "geometry/smooth_sample.h"
#include "sample_scale.h"

namespace {

template <typename Sample, int Channels, bool AddAlpha>
void PaintRows(const StridedPicture& p, const BoxMap& map, Interpolation rule,
               const void* fillBytes, int firstRow, int lastRow, void* outBytes) {
  constexpr int kOut = Channels + (AddAlpha ? 1 : 0);
  Sample fill[kOut];
  std::memcpy(fill, fillBytes, sizeof fill);
  const auto pixelAt = [&](int x, int y) {
    return p.data + static_cast<std::ptrdiff_t>(y) * p.rowStride +
           static_cast<std::ptrdiff_t>(x) * p.columnStride;
  };
  // Strides need not be multiples of the sample's size.
  const auto read = [&](int x, int y, double* values) {
    const std::byte* pixel = pixelAt(x, y);
    for (int c = 0; c < Channels; ++c) {
      Sample sample;
      std::memcpy(&sample, pixel + c * p.channelStride, sizeof sample);
      values[c] = static_cast<double>(sample);
    }
  };
  auto* out = static_cast<Sample*>(outBytes);
  for (int j = firstRow; j <= lastRow; ++j) {
    const BoxRowTerms terms = BoxRowTermsAt(map, j);
    for (int i = 0; i < map.OutputWidth(); ++i) {
      const SamplePosition s = BoxSampleFrom(map, BoxColumnU(map, i), terms, p.width, p.height);
      if (!s.inside) {
        for (int c = 0; c < kOut; ++c) *out++ = fill[c];
        continue;
      }
      if (rule == Interpolation::Nearest) {
        const std::byte* pixel = pixelAt(static_cast<int>(s.sx), static_cast<int>(s.sy));
        for (int c = 0; c < Channels; ++c) {
          std::memcpy(out++, pixel + c * p.channelStride, sizeof(Sample));
        }
      } else {
        double values[4];
        Smoothed<4>(TapsAt(rule, s.sx, s.sy, p.width, p.height), Channels, read, values);
        for (int c = 0; c < Channels; ++c) *out++ = strided::Stored<Sample>(values[c]);
      }
      if constexpr (AddAlpha) *out++ = static_cast<Sample>(strided::kFullScale<Sample>);
    }
  }
}

template <typename Sample, bool AddAlpha>
void PaintChannels(const StridedPicture& p, const BoxMap& map, Interpolation rule, const void* fill,
                   int firstRow, int lastRow, void* out) {
  switch (p.channels) {
    case 1: return PaintRows<Sample, 1, AddAlpha>(p, map, rule, fill, firstRow, lastRow, out);
    case 3: return PaintRows<Sample, 3, AddAlpha>(p, map, rule, fill, firstRow, lastRow, out);
    // Four channels hold their own alpha.
    default: return PaintRows<Sample, 4, false>(p, map, rule, fill, firstRow, lastRow, out);
  }
}

template <typename Sample>
void PaintSamples(const StridedPicture& p, const BoxMap& map, Interpolation rule, bool addAlpha,
                  const void* fill, int firstRow, int lastRow, void* out) {
  if (addAlpha) return PaintChannels<Sample, true>(p, map, rule, fill, firstRow, lastRow, out);
  PaintChannels<Sample, false>(p, map, rule, fill, firstRow, lastRow, out);
}

}  // namespace

void PaintStridedBox(const StridedPicture& picture, const BoxMap& map, Interpolation rule,
                     bool addAlpha, const void* fill, int firstRow, int lastRow, void* out) {
  switch (picture.sampleBytes) {
    case 1:
      return PaintSamples<std::uint8_t>(picture, map, rule, addAlpha, fill, firstRow, lastRow, out);
    case 2:
      return PaintSamples<std::uint16_t>(picture, map, rule, addAlpha, fill, firstRow, lastRow,
                                         out);
    default: return PaintSamples<float>(picture, map, rule, addAlpha, fill, firstRow, lastRow, out);
  }
}

void BoxInsideMask(int W, int H, const BoxMap& map, std::uint8_t* out) {
  for (int j = 0; j < map.OutputHeight(); ++j) {
    const BoxRowTerms terms = BoxRowTermsAt(map, j);
    for (int i = 0; i < map.OutputWidth(); ++i) {
      *out++ = BoxSampleFrom(map, BoxColumnU(map, i), terms, W, H).inside ? 1 : 0;
    }
  }
}
