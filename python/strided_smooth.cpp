/*
 * Paints block rows from a strided picture by the nearest or a smooth rule, with an added alpha
 * channel where asked. PaintStridedSmooth first asks ChooseSmoothSpan for a vector routine and a
 * filled job; if it gets none, it settles sample type, alpha and channel count as template
 * arguments and runs PaintRows. Both ways go through strided::PaintTiles, which writes the fill
 * outside each row's inside run and hands the run to a paintRun callback. PaintRgb8SmoothPlain
 * takes the same job and arguments as the vector routines but works one sample at a time.
 */
#include "strided_smooth.h"

#include <cstdint>
#include <cstring>

#include "geometry/smooth_sample.h"
#include "rgb8_span_job.h"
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
  // Local copies, because a write through a uint8_t pointer could alias `p` and force the compiler
  // to load these again for each pixel.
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
    // PaintTiles gives columns counted from the block's left edge, while SampleAt wants offsets
    // from its centre: with N = 2, columns 0 .. 4 become -2 .. 2. The row i is already relative to
    // the centre.
    for (int j = a - b.N; j <= z - b.N; ++j) {
      const SamplePosition s = SampleAt(i, j, b.turn, b.centreX, b.centreY, p.width, p.height);
      // Tested for each sample even within the inside run, so the casts and taps below never work
      // from a position off the picture.
      if (!s.inside) {
        for (int c = 0; c < kOut; ++c) *out++ = fill[c];
        continue;
      }
      // Nearest reaches this painter because ChooseSmoothSpan turns it down; the samples are
      // copied as bytes, with no rounding.
      if (rule == Interpolation::Nearest) {
        const std::byte* pixel = pixelAt(static_cast<int>(s.sx), static_cast<int>(s.sy));
        for (int c = 0; c < Channels; ++c)
          std::memcpy(out++, pixel + c * channelStride, sizeof(Sample));
      } else {
        // Room for the largest channel count; `read` and the loop below touch only the first
        // Channels entries.
        double values[4];
        Smoothed<4>(TapsAt(rule, s.sx, s.sy, p.width, p.height), Channels, read, values);
        for (int c = 0; c < Channels; ++c) *out++ = Stored<Sample>(values[c]);
      }
      // Both branches above have moved `out` on by Channels, so alpha lands last in the pixel. An
      // outside sample has already written all kOut values from the fill.
      if constexpr (AddAlpha) *out++ = static_cast<Sample>(kFullScale<Sample>);
    }
  };
  // PaintTiles gets kOut, not Channels, because it computes row starts in output samples: N = 2
  // with RGB plus alpha makes rows of 5 * 4 = 20 samples.
  strided::PaintTiles<Sample, kOut>(p, b, fill, firstRow, lastRow, static_cast<Sample*>(outBytes),
                                    strided::kTileColumns, paintRun);
}

template <typename Sample, bool AddAlpha>
void PaintChannels(const StridedPicture& p, const BlockPlace& b, Interpolation rule,
                   const void* fill, int firstRow, int lastRow, void* out) {
  // With four channels AddAlpha is dropped, so the fill and the output pixels have 4 samples
  // whatever the caller asked.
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

using Rgb8Span = void (*)(const Rgb8SpanJob&, int, int, int, std::uint8_t*);

// The vector routine for a smooth rule on `path`, or null where only the
// plain one serves: another sample type or layout, or offsets beyond 32 bits.
Rgb8Span ChooseSmoothSpan(const StridedPicture& p, const BlockPlace& b, Interpolation rule,
                          bool addAlpha, const void* fill, StridedPath path, Rgb8SpanJob& job) {
  // The vector routines need bytes that lie side by side in pixels of 3 or 4, so grey and 16-bit
  // or float pictures stop here.
  if (rule == Interpolation::Nearest || p.sampleBytes != 1 || p.channelStride != 1 ||
      (p.channels != 3 && p.channels != 4)) {
    return nullptr;
  }
  Rgb8Span span = nullptr;
#if defined(__x86_64__) || defined(__i386__)
  // The path is resolved first, so a routine the processor cannot run is never picked. If it
  // resolves to Plain, span stays null and PaintRows does the work.
  switch (ResolvedStridedPath(path)) {
    case StridedPath::Avx512: span = PaintRgb8SmoothAvx512; break;
    case StridedPath::Avx2: span = PaintRgb8SmoothAvx2; break;
    default: break;
  }
#endif
  // A picture with four channels keeps its own alpha, so only RGB gains one. An output pixel then
  // has 3 samples for plain RGB and 4 otherwise, which is also how many the fill must hold.
  job.addAlpha = addAlpha && p.channels == 3;
  const int samples = p.channels + (job.addAlpha ? 1 : 0);
  // After a null return the job may be only partly set; PaintStridedSmooth uses it only when it
  // gets a routine.
  if (span == nullptr ||
      !FillRgb8SpanJob(p, b, static_cast<const std::uint8_t*>(fill), samples, job)) {
    return nullptr;
  }
  job.rule = rule;
  return span;
}

template <int kOut>
void PaintVectorTiles(const StridedPicture& p, const BlockPlace& b, const Rgb8SpanJob& job,
                      Rgb8Span span, const void* fill, int firstRow, int lastRow, void* out) {
  // The routine takes both ends of the run as offsets from the centre, the last one included.
  const auto paintRun = [&](int i, int a, int z, std::uint8_t* to) {
    span(job, i, a - b.N, z - b.N, to);
  };
  strided::PaintTiles<std::uint8_t, kOut>(p, b, static_cast<const std::uint8_t*>(fill), firstRow,
                                          lastRow, static_cast<std::uint8_t*>(out),
                                          block_tiles::kColumns, paintRun);
}

}  // namespace

// Paints samples jFirst .. jLast of block row i, both included, into packed pixels of 3 or 4 bytes
// as the job says.
void PaintRgb8SmoothPlain(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out) {
  const BlockTurn turn{job.c, job.s};
  const int samples = job.channels + (job.addAlpha ? 1 : 0);
  const auto read = [&](int x, int y, double* values) {
    const std::uint8_t* pixel = job.data + static_cast<std::ptrdiff_t>(y) * job.rowStride +
                                static_cast<std::ptrdiff_t>(x) * job.columnStride;
    for (int c = 0; c < job.channels; ++c) values[c] = static_cast<double>(pixel[c]);
  };
  for (int j = jFirst; j <= jLast; ++j) {
    const SamplePosition s = SampleAt(i, j, turn, job.centreX, job.centreY, job.W, job.H);
    if (!s.inside) {
      // The fill is packed with the first channel in the lowest byte: 0x332211 gives 0x11, then
      // 0x22, then 0x33.
      for (int c = 0; c < samples; ++c) *out++ = static_cast<std::uint8_t>(job.fill >> 8 * c);
      continue;
    }
    double values[4];
    Smoothed<4>(TapsAt(job.rule, s.sx, s.sy, job.W, job.H), job.channels, read, values);
    for (int c = 0; c < job.channels; ++c) *out++ = Stored<std::uint8_t>(values[c]);
    if (job.addAlpha) *out++ = 255;
  }
}

void PaintStridedSmooth(const StridedPicture& picture, const BlockPlace& place, Interpolation rule,
                        bool addAlpha, const void* fill, int firstRow, int lastRow, void* out,
                        StridedPath path) {
  Rgb8SpanJob job;
  if (const Rgb8Span span = ChooseSmoothSpan(picture, place, rule, addAlpha, fill, path, job)) {
    // The tile width in samples must match what the routine writes: 3 for RGB alone, 4 for RGB
    // with added alpha or for a four-channel picture.
    if (picture.channels == 3 && !job.addAlpha) {
      return PaintVectorTiles<3>(picture, place, job, span, fill, firstRow, lastRow, out);
    }
    return PaintVectorTiles<4>(picture, place, job, span, fill, firstRow, lastRow, out);
  }
  // Unlike PaintStridedBlock, which copies four-byte samples as raw bits, this reads them as
  // float, because the smooth rules do arithmetic on them.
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
