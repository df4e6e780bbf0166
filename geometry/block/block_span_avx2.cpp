// The block's samples eight at a time with AVX2, placed by the sample formula's
// vector form (sample_vectors.h), which gives its bits. Compiled with -mavx2 and
// only called when the processor has it (see block_dispatch.cpp); calls no
// inline function of any header but that one's static ones, which the linker
// cannot pick for other callers.
#include <immintrin.h>

#include "block_job.h"
#include "geometry/colour.h"
#include "sample_vectors.h"

namespace {

// Reads ahead the cache line of the first of the eight samples some rows
// further down. Only an address is formed, never dereferenced.
inline void ReadAhead(const BlockJob& job, __m256i index) {
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(job.pixels);
  const std::intptr_t offset = (_mm256_cvtsi256_si32(index) + job.readAhead) * 4;
  _mm_prefetch(reinterpret_cast<const char*>(base + offset), _MM_HINT_T0);
}

}  // namespace

void PaintSpanAvx2(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out) {
  const RowVectors8 row = RowVectorsAvx2(job.c, job.s, job.centreX, job.centreY, i, job.W, job.H);
  const __m256i stride = _mm256_set1_epi32(static_cast<int>(job.stride));
  const __m256i x0 = _mm256_set1_epi32(job.x0), y0 = _mm256_set1_epi32(job.y0);
  const __m256i outside = _mm256_set1_epi32(static_cast<int>(job.outside));
  const __m256i colourBits = _mm256_set1_epi32(static_cast<int>(kColourBits));
  const __m256i fixedBits = _mm256_set1_epi32(static_cast<int>(job.fixedBits));
  const __m256d four = _mm256_set1_pd(4.0), eight = _mm256_set1_pd(8.0);
  __m256d jLow = _mm256_add_pd(_mm256_set1_pd(jFirst), _mm256_setr_pd(0, 1, 2, 3));
  __m256d jHigh = _mm256_add_pd(jLow, four);

  const int count = jLast - jFirst + 1;
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    // The caller passes only the row's inside run, so the inside lanes merely
    // guard the reads.
    __m256 sx, sy, inside;
    SamplesAvx2(row, jLow, jHigh, sx, sy, inside);

    const __m256i index =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(_mm256_cvttps_epi32(sy), y0), stride),
                         _mm256_sub_epi32(_mm256_cvttps_epi32(sx), x0));
    if (job.readAhead != 0) ReadAhead(job, index);
    __m256i colour = _mm256_mask_i32gather_epi32(outside, reinterpret_cast<const int*>(job.pixels),
                                                 index, _mm256_castps_si256(inside), 4);
    colour = _mm256_blendv_epi8(outside,
                                _mm256_or_si256(_mm256_and_si256(colour, colourBits), fixedBits),
                                _mm256_castps_si256(inside));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), colour);

    jLow = _mm256_add_pd(jLow, eight);
    jHigh = _mm256_add_pd(jHigh, eight);
  }
  if (k < count) PaintSpanScalar(job, i, jFirst + k, jLast, out + k);
}
