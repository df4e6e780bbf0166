// The smooth rules' samples eight at a time with AVX2 on the picture's words
// in memory, by smooth_vectors_avx2.h, which gives the plain formula's bits.
// Nothing here is contracted (the build forbids it). Compiled with -mavx2 and
// only called when the processor has it; calls no inline function of any
// header but that one's and sample_vectors.h's static ones. Leftover samples
// go to the plain routine.
#include <immintrin.h>

#include "block_job.h"
#include "sample_vectors.h"
#include "smooth_vectors_avx2.h"

namespace {

// The held pixels as 32-bit words: tap (x, y) at index
// (y - y0) * stride + (x - x0).
struct WordsReader {
  static constexpr bool kPairs = true;
  const int* base;
  __m128i stride, x0, y0;

  explicit WordsReader(const BlockJob& job)
      : base(reinterpret_cast<const int*>(job.pixels)),
        stride(_mm_set1_epi32(static_cast<int>(job.stride))),
        x0(_mm_set1_epi32(job.x0)),
        y0(_mm_set1_epi32(job.y0)) {}
  __m128i RowStart(__m128i y) const {
    return _mm_sub_epi32(_mm_mullo_epi32(_mm_sub_epi32(y, y0), stride), x0);
  }
  __m128i Column(__m128i x) const { return x; }
  __m128i Gather(__m128i offsets, __m128i inside) const {
    return _mm_mask_i32gather_epi32(_mm_setzero_si128(), base, offsets, inside, 4);
  }
  __m256i GatherPairs(__m128i offsets, __m128i inside) const {
    return _mm256_mask_i32gather_epi64(_mm256_setzero_si256(),
                                       reinterpret_cast<const long long*>(base), offsets,
                                       _mm256_cvtepi32_epi64(inside), 4);
  }
};

}  // namespace

namespace {

// The rule fixed at compile time, so that the tap loops unroll and the taps
// stay in registers.
template <bool kCubic>
int PlacedSmooth(const BlockJob& job, const float* sx, const float* sy, const std::uint32_t* inside,
                 int count, std::uint32_t* out) {
  const WordsReader reader(job);
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inside + k));
    const __m128i words =
        SmoothColours4<3>(reader, kCubic, job.W, job.H, _mm256_cvtps_pd(_mm_loadu_ps(sx + k)),
                          _mm256_cvtps_pd(_mm_loadu_ps(sy + k)), lanes, job.fixedBits, job.outside);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), words);
  }
  return k;
}

}  // namespace

int PaintPlacedSmoothAvx2(const BlockJob& job, const float* sx, const float* sy,
                          const std::uint32_t* inside, int count, std::uint32_t* out) {
  if (job.interpolation == Interpolation::Bicubic) {
    return PlacedSmooth<true>(job, sx, sy, inside, count, out);
  }
  return PlacedSmooth<false>(job, sx, sy, inside, count, out);
}

void PaintSpanSmoothAvx2(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out) {
  const RowVectors8 row = RowVectorsAvx2(job.c, job.s, job.centreX, job.centreY, i, job.W, job.H);
  const int count = jLast - jFirst + 1;
  const int k = SmoothSpan8<3>(WordsReader(job), row, job.interpolation == Interpolation::Bicubic,
                               job.W, job.H, jFirst, count, job.fixedBits, job.outside, out);
  if (k < count) PaintSpanSmooth(job, i, jFirst + k, jLast, out + k);
}
