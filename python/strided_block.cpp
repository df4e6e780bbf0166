#include "strided_block.h"

#include <algorithm>
#include <cstring>

#include "rgb8_span_job.h"
#include "strided_tiles.h"

namespace {

// Samples are placed a stretch of a row at a time: the placing is plain
// arithmetic the compiler turns into vector code, the copying follows. A
// tile is the painter's rows of one stretch.
constexpr int kStretch = 64;

// The picture column and row of samples j = jFirst .. jFirst + count - 1 of
// block row i, by the sample formula itself; row -1 where it is off the
// picture. Built for AVX2 too, chosen when the processor has it: vector
// lanes round as the scalar operations do, and nothing is contracted.
__attribute__((target_clones("avx2", "default"))) void PlaceStretch(const BlockPlace& b, int W,
                                                                    int H, int i, int jFirst,
                                                                    int count, int* columns,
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

using Rgb8Span = void (*)(const Rgb8SpanJob&, int, int, int, std::uint8_t*);

template <typename Sample, int Channels>
void PaintRows(const StridedPicture& p, const BlockPlace& b, const void* fillBytes, int firstRow,
               int lastRow, void* outBytes) {
  Sample fill[Channels];
  std::memcpy(fill, fillBytes, sizeof fill);
  // Held apart from `p`: the samples written could alias it, as far as the
  // compiler knows.
  const std::byte* const data = p.data;
  const std::ptrdiff_t rowStride = p.rowStride, columnStride = p.columnStride;
  const std::ptrdiff_t channelStride = p.channelStride;
  const std::ptrdiff_t readAhead = StridedReadAhead(b, p);
  int columns[kStretch], rows[kStretch];
  // Block columns a .. z (at most a stretch) of block row i.
  const auto paintRun = [&](int i, int a, int z, Sample* out) {
    PlaceStretch(b, p.width, p.height, i, a - b.N, z - a + 1, columns, rows);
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
  };
  strided::PaintTiles<Sample, Channels>(p, b, fill, firstRow, lastRow,
                                        static_cast<Sample*>(outBytes), kStretch, paintRun);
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

bool Has(StridedPath path) {
#if defined(__x86_64__) || defined(__i386__)
  switch (path) {
    case StridedPath::Avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    case StridedPath::Avx2: return __builtin_cpu_supports("avx2");
    default: return true;
  }
#else
  return path == StridedPath::Plain || path == StridedPath::Automatic;
#endif
}

// The vector routine for the picture on `path`, or null where only the plain
// copy serves: another layout, or offsets beyond 32 bits.
Rgb8Span ChooseRgb8Span(const StridedPicture& p, const BlockPlace& b, const void* fill,
                        StridedPath path, Rgb8SpanJob& job) {
  if (p.sampleBytes != 1 || p.channels != 3 || p.channelStride != 1) return nullptr;
  path = ResolvedStridedPath(path);
  Rgb8Span span = nullptr;
#if defined(__x86_64__) || defined(__i386__)
  if (path == StridedPath::Avx512) span = PaintRgb8SpanAvx512;
  if (path == StridedPath::Avx2) span = PaintRgb8SpanAvx2;
#endif
  if (span == nullptr || !FillRgb8SpanJob(p, b, static_cast<const std::uint8_t*>(fill), 3, job)) {
    return nullptr;
  }
  return span;
}

}  // namespace

bool StridedPathAvailable(StridedPath path) { return Has(path); }

StridedPath ResolvedStridedPath(StridedPath path) {
  if (!Has(path)) path = StridedPath::Automatic;
  if (path != StridedPath::Automatic) return path;
  return Has(StridedPath::Avx512) ? StridedPath::Avx512
         : Has(StridedPath::Avx2) ? StridedPath::Avx2
                                  : StridedPath::Plain;
}

void PaintRgb8SpanPlain(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out) {
  const BlockTurn turn{job.c, job.s};
  const std::uint8_t fill[3] = {static_cast<std::uint8_t>(job.fill),
                                static_cast<std::uint8_t>(job.fill >> 8),
                                static_cast<std::uint8_t>(job.fill >> 16)};
  for (int j = jFirst; j <= jLast; ++j) {
    const SamplePosition s = SampleAt(i, j, turn, job.centreX, job.centreY, job.W, job.H);
    const std::uint8_t* pixel = fill;
    if (s.inside) {
      pixel = job.data + static_cast<std::ptrdiff_t>(s.sy) * job.rowStride +
              static_cast<std::ptrdiff_t>(s.sx) * job.columnStride;
    }
    for (int c = 0; c < 3; ++c) *out++ = pixel[c];
  }
}

void PaintStridedBlock(const StridedPicture& picture, const BlockPlace& place, const void* fill,
                       int firstRow, int lastRow, void* out, StridedPath path) {
  Rgb8SpanJob job;
  if (const Rgb8Span span = ChooseRgb8Span(picture, place, fill, path, job)) {
    const auto paintRun = [&](int i, int a, int z, std::uint8_t* to) {
      span(job, i, a - place.N, z - place.N, to);
    };
    return strided::PaintTiles<std::uint8_t, 3>(
        picture, place, static_cast<const std::uint8_t*>(fill), firstRow, lastRow,
        static_cast<std::uint8_t*>(out), block_tiles::kColumns, paintRun);
  }
  switch (picture.sampleBytes) {
    case 1: return PaintChannels<std::uint8_t>(picture, place, fill, firstRow, lastRow, out);
    case 2: return PaintChannels<std::uint16_t>(picture, place, fill, firstRow, lastRow, out);
    default: return PaintChannels<std::uint32_t>(picture, place, fill, firstRow, lastRow, out);
  }
}
