// The smooth rules' samples sixteen at a time with AVX-512F on the picture's
// words in memory, by smooth_vectors_avx512.h, which gives the plain
// formula's bits. Nothing here is contracted (the build forbids it).
// Compiled with -mavx512f and only called when the processor has it; calls
// no inline function of any header but that one's and sample_vectors.h's
// static ones. Leftover samples go to the plain routine.
#include <immintrin.h>

#include "block_job.h"
#include "sample_vectors.h"
#include "smooth_vectors_avx512.h"

namespace {

// The held pixels as 32-bit words: tap (x, y) at index
// (y - y0) * stride + (x - x0).
struct WordsReader {
  static constexpr bool kPairs = true;
  const BlockJob& job;
  const int* base;
  __m256i stride, x0, y0;

  explicit WordsReader(const BlockJob& j)
      : job(j),
        base(reinterpret_cast<const int*>(j.pixels)),
        stride(_mm256_set1_epi32(static_cast<int>(j.stride))),
        x0(_mm256_set1_epi32(j.x0)),
        y0(_mm256_set1_epi32(j.y0)) {}
  __m256i RowStart(__m256i y) const {
    return _mm256_sub_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(y, y0), stride), x0);
  }
  __m256i Column(__m256i x) const { return x; }
  __m256i Gather(__m256i offsets, __m256i inside, __mmask8) const {
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, offsets, inside, 4);
  }
  __m512i GatherPairs(__m256i offsets, __mmask8 inside) const {
    return _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), inside, offsets, base, 4);
  }
  // As the nearest routine reads ahead: the lines of four of the sixteen
  // samples some rows further down, here every tap row of them. Only
  // addresses are formed, never dereferenced, so they may lie anywhere.
  void ReadAhead(bool cubic, __m512 sx, __m512 sy) const {
    if (job.readAhead == 0) return;
    const __m512i index = _mm512_add_epi32(
        _mm512_mullo_epi32(_mm512_sub_epi32(_mm512_cvttps_epi32(sy), _mm512_set1_epi32(job.y0)),
                           _mm512_set1_epi32(static_cast<int>(job.stride))),
        _mm512_sub_epi32(_mm512_cvttps_epi32(sx), _mm512_set1_epi32(job.x0)));
    alignas(64) int lanes[16];
    _mm512_store_si512(lanes, index);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(job.pixels);
    for (int row = cubic ? -1 : 0; row <= (cubic ? 2 : 1); ++row) {
      for (int lane = 0; lane < 16; lane += 4) {
        const std::intptr_t ahead = lanes[lane] + job.readAhead + row * job.stride;
        _mm_prefetch(reinterpret_cast<const char*>(at + ahead * 4), _MM_HINT_T1);
      }
    }
  }
};

}  // namespace

void PaintSpanSmoothAvx512(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out) {
  const RowVectors16 row =
      RowVectorsAvx512(job.c, job.s, job.centreX, job.centreY, i, job.W, job.H);
  const int count = jLast - jFirst + 1;
  const int k = SmoothSpan16<3>(WordsReader(job), row, job.interpolation == Interpolation::Bicubic,
                                job.W, job.H, jFirst, count, job.fixedBits, job.outside, out);
  if (k < count) PaintSpanSmooth(job, i, jFirst + k, jLast, out + k);
}
