/*
 * Paints output rows of a box from a strided picture, placing each sample through the box's map.
 * PaintStridedBox picks the sample type from sampleBytes, then PaintSamples and PaintChannels turn
 * the alpha flag and the channel count into template arguments, so PaintRows runs with its pixel
 * layout fixed. PaintRows writes either one sample per pixel or the mean of a grid of sub-samples.
 * BoxInsideMask places samples the same way but reads no picture data.
 */
#include "strided_box.h"

#include <cstring>
#include <type_traits>

#include "geometry/box_sample.h"
#include "geometry/smooth_sample.h"
#include "sample_scale.h"

namespace {

// Sub-samples' values summed exactly: integers in 64 bits, float32 samples
// in double.
template <typename Sample>
using Sum = std::conditional_t<std::is_same_v<Sample, float>, double, std::uint64_t>;

// Their mean: integers halves up, (sum + n / 2) / n, as the tool's words;
// float32 the double quotient rounded once.
template <typename Sample>
Sample MeanOf(Sum<Sample> sum, int n) {
  if constexpr (std::is_same_v<Sample, float>) {
    return static_cast<float>(sum / n);
  } else {
    // A sum of 10 over 4 sub-samples gives (10 + 2) / 4 = 3, so 2.5 goes up; a sum of 9 gives 11 /
    // 4 = 2.
    const auto count = static_cast<std::uint64_t>(n);
    return static_cast<Sample>((sum + count / 2) / count);
  }
}

template <typename Sample, int Channels, bool AddAlpha>
void PaintRows(const StridedPicture& p, const BoxMap& map, Interpolation rule,
               const void* fillBytes, int firstRow, int lastRow, void* outBytes) {
  // The fill must hold kOut samples, the added alpha included, because the copy below reads that
  // many.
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
  // One sample's kOut values into `to`.
  const auto sampleInto = [&](const SamplePosition& s, Sample* to) {
    // This test comes before the casts and taps below, which need a position on the picture. The
    // fill brings its own alpha, so the full-scale write at the end is skipped.
    if (!s.inside) {
      for (int c = 0; c < kOut; ++c) to[c] = fill[c];
      return;
    }
    // The casts drop the fraction: a position of 3.9 reads column 3.
    if (rule == Interpolation::Nearest) {
      const std::byte* pixel = pixelAt(static_cast<int>(s.sx), static_cast<int>(s.sy));
      for (int c = 0; c < Channels; ++c) {
        std::memcpy(to + c, pixel + c * p.channelStride, sizeof(Sample));
      }
    } else {
      double values[4];
      Smoothed<4>(TapsAt(rule, s.sx, s.sy, p.width, p.height), Channels, read, values);
      for (int c = 0; c < Channels; ++c) to[c] = strided::Stored<Sample>(values[c]);
    }
    // Alpha takes part in the mean like the other channels: with 3 of 4 uint8 sub-samples inside
    // and a fill alpha of 0, the pixel gets (765 + 2) / 4 = 191.
    if constexpr (AddAlpha) to[Channels] = static_cast<Sample>(strided::kFullScale<Sample>);
  };
  auto* out = static_cast<Sample*>(outBytes);
  const int sx = map.samplesX, sy = map.samplesY, n = sx * sy;
  for (int j = firstRow; j <= lastRow; ++j) {
    if (n == 1) {
      const BoxRowTerms terms = BoxRowTermsAt(map, j);
      for (int i = 0; i < map.OutputWidth(); ++i, out += kOut) {
        sampleInto(BoxSampleFrom(map, BoxColumnU(map, i), terms, p.width, p.height), out);
      }
      continue;
    }
    // The mean of the pixel's sub-samples' stored values, each channel on its
    // own, as box_sample.h takes the mean of words.
    BoxRowTerms terms[16];
    // The row terms are worked out once per sub-row and reused for each column. The array has 16
    // places, so samplesY must not exceed 16.
    for (int q = 0; q < sy; ++q) terms[q] = BoxRowTermsAt(map, j, BoxSubOffset(q, sy));
    for (int i = 0; i < map.OutputWidth(); ++i, out += kOut) {
      Sum<Sample> sums[kOut] = {};
      for (int q = 0; q < sy; ++q) {
        for (int k = 0; k < sx; ++k) {
          Sample values[kOut];
          sampleInto(BoxSampleFrom(map, BoxColumnU(map, i, BoxSubOffset(k, sx)), terms[q], p.width,
                                   p.height),
                     values);
          // A sub-sample off the picture adds the fill, so pixels on the picture's edge blend: two
          // of 200 and two of 0 give (400 + 2) / 4 = 100.
          for (int c = 0; c < kOut; ++c) sums[c] += values[c];
        }
      }
      for (int c = 0; c < kOut; ++c) out[c] = MeanOf<Sample>(sums[c], n);
    }
  }
}

template <typename Sample, bool AddAlpha>
void PaintChannels(const StridedPicture& p, const BoxMap& map, Interpolation rule, const void* fill,
                   int firstRow, int lastRow, void* out) {
  // The default case takes whatever is not 1 or 3, so a caller must pass no count but 4 there.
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
  // Four-byte samples are read as float here, since they may be interpolated and averaged; the
  // fill must be of the same type.
  switch (picture.sampleBytes) {
    case 1:
      return PaintSamples<std::uint8_t>(picture, map, rule, addAlpha, fill, firstRow, lastRow, out);
    case 2:
      return PaintSamples<std::uint16_t>(picture, map, rule, addAlpha, fill, firstRow, lastRow,
                                         out);
    default: return PaintSamples<float>(picture, map, rule, addAlpha, fill, firstRow, lastRow, out);
  }
}

// Writes OutputWidth() * OutputHeight() bytes. Sub-samples are not looked at, so an antialiased
// pixel marked 0 may still hold some of the picture.
void BoxInsideMask(int W, int H, const BoxMap& map, std::uint8_t* out) {
  for (int j = 0; j < map.OutputHeight(); ++j) {
    const BoxRowTerms terms = BoxRowTermsAt(map, j);
    for (int i = 0; i < map.OutputWidth(); ++i) {
      *out++ = BoxSampleFrom(map, BoxColumnU(map, i), terms, W, H).inside ? 1 : 0;
    }
  }
}
