// The block's samples eight at a time with AVX2. The same double operations in
// the same order as the plain formula, each rounded to a single where it
// rounds, give the same bits: (j c - i s) + cx, (j s + i c) + cy, then H minus
// the stored row (as singles, see below). Compiled with -mavx2 and only called
// when the processor has it (see block_dispatch.cpp); calls no inline function
// of any header, which the linker could otherwise pick for other callers.
#include <immintrin.h>

#include "block_job.h"
#include "geometry/colour.h"

namespace {

inline __m256 Join(__m128 low, __m128 high) { return _mm256_set_m128(high, low); }

// Reads ahead the cache line of the first of the eight samples some rows
// further down. Only an address is formed, never dereferenced.
inline void ReadAhead(const BlockJob& job, __m256i index) {
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(job.pixels);
  const std::intptr_t offset = (_mm256_cvtsi256_si32(index) + job.readAhead) * 4;
  _mm_prefetch(reinterpret_cast<const char*>(base + offset), _MM_HINT_T0);
}

}  // namespace

void PaintSpanAvx2(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out) {
  const __m256d c = _mm256_set1_pd(job.c), s = _mm256_set1_pd(job.s);
  const __m256d cx = _mm256_set1_pd(job.centreX), cy = _mm256_set1_pd(job.centreY);
  const __m256d is = _mm256_set1_pd(static_cast<double>(i) * job.s);
  const __m256d ic = _mm256_set1_pd(static_cast<double>(i) * job.c);
  // W and H are at most 2^24, so as singles they are exact and the single
  // comparisons below are the exact ones.
  const __m256 zero = _mm256_setzero_ps();
  const __m256 Wf = _mm256_set1_ps(static_cast<float>(job.W));
  const __m256 Hf = _mm256_set1_ps(static_cast<float>(job.H));
  const __m256i stride = _mm256_set1_epi32(static_cast<int>(job.stride));
  const __m256i outside = _mm256_set1_epi32(static_cast<int>(OutsideColour));
  const __m256i colourBits = _mm256_set1_epi32(static_cast<int>(kColourBits));
  const __m256i fixedBits = _mm256_set1_epi32(static_cast<int>(job.fixedBits));
  const __m256d four = _mm256_set1_pd(4.0), eight = _mm256_set1_pd(8.0);
  __m256d jLow = _mm256_add_pd(_mm256_set1_pd(jFirst), _mm256_setr_pd(0, 1, 2, 3));
  __m256d jHigh = _mm256_add_pd(jLow, four);

  const int count = jLast - jFirst + 1;
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256 sx = Join(
        _mm256_cvtpd_ps(_mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(jLow, c), is), cx)),
        _mm256_cvtpd_ps(_mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(jHigh, c), is), cx)));
    const __m128 upLow =
        _mm256_cvtpd_ps(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(jLow, s), ic), cy));
    const __m128 upHigh =
        _mm256_cvtpd_ps(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(jHigh, s), ic), cy));
    // H and the stored row are both singles, and a double holds more than
    // twice a single's digits, so H minus the row rounded once to a single is
    // what the double difference rounded to a single gives.
    const __m256 sy = _mm256_sub_ps(Hf, Join(upLow, upHigh));

    // The caller passes only the row's inside run, so these comparisons merely
    // guard the reads. Ordered: a NaN coordinate is outside.
    const __m256 inside = _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(sx, zero, _CMP_GE_OQ), _mm256_cmp_ps(sx, Wf, _CMP_LT_OQ)),
        _mm256_and_ps(_mm256_cmp_ps(sy, zero, _CMP_GE_OQ), _mm256_cmp_ps(sy, Hf, _CMP_LT_OQ)));

    const __m256i index = _mm256_add_epi32(
        _mm256_mullo_epi32(_mm256_cvttps_epi32(sy), stride), _mm256_cvttps_epi32(sx));
    if (job.readAhead != 0) ReadAhead(job, index);
    __m256i colour = _mm256_mask_i32gather_epi32(
        outside, reinterpret_cast<const int*>(job.pixels), index, _mm256_castps_si256(inside), 4);
    colour = _mm256_or_si256(_mm256_and_si256(colour, colourBits), fixedBits);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), colour);

    jLow = _mm256_add_pd(jLow, eight);
    jHigh = _mm256_add_pd(jHigh, eight);
  }
  if (k < count) PaintSpanScalar(job, i, jFirst + k, jLast, out + k);
}
