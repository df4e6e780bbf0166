// 8-bit RGB block samples eight at a time with AVX2: placed as the tool's AVX2
// painter places them (geometry's sample_vectors.h), each pixel gathered as
// four bytes and packed to three. Compiled with -mavx2 and only called when
// the processor has it; calls no inline function of any header but that one's
// static ones.
#include <immintrin.h>

#include "geometry/block/sample_vectors.h"
#include "rgb8_span.h"

void PaintRgb8SpanAvx2(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out) {
  const RowVectors8 row = RowVectorsAvx2(job.c, job.s, job.centreX, job.centreY, i, job.W, job.H);
  const __m256i rowStride = _mm256_set1_epi32(job.rowStride);
  const __m256i columnStride = _mm256_set1_epi32(job.columnStride);
  const __m256i lastWideRead = _mm256_set1_epi32(job.lastWideRead);
  const __m256i fill = _mm256_set1_epi32(static_cast<int>(job.fill));
  // Each 128-bit lane's four pixels to its first twelve bytes, then the two
  // twelves side by side: eight pixels in 24 bytes, six whole words.
  const __m256i toThrees = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i joinThrees = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0);
  const __m256i sixWords = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
  const __m256d four = _mm256_set1_pd(4.0), eight = _mm256_set1_pd(8.0);
  __m256d jLow = _mm256_add_pd(_mm256_set1_pd(jFirst), _mm256_setr_pd(0, 1, 2, 3));
  __m256d jHigh = _mm256_add_pd(jLow, four);

  const int count = jLast - jFirst + 1;
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    __m256 sx, sy, insideLanes;
    SamplesAvx2(row, jLow, jHigh, sx, sy, insideLanes);
    const __m256i inside = _mm256_castps_si256(insideLanes);
    const __m256i offset =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvttps_epi32(sy), rowStride),
                         _mm256_mullo_epi32(_mm256_cvttps_epi32(sx), columnStride));
    const __m256i wide = _mm256_andnot_si256(_mm256_cmpgt_epi32(offset, lastWideRead), inside);
    if (_mm256_movemask_epi8(_mm256_xor_si256(wide, inside)) != 0) {
      // The array's last pixel in memory: a 4-byte load would run past it.
      PaintRgb8SpanPlain(job, i, jFirst + k, jFirst + k + 7, out + 3 * k);
    } else {
      if (job.readAhead != 0) {
        // Only an address is formed, never dereferenced.
        const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(job.data) +
                                     _mm256_cvtsi256_si32(offset) + job.readAhead;
        _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
      }
      const __m256i pixels = _mm256_mask_i32gather_epi32(
          fill, reinterpret_cast<const int*>(job.data), offset, wide, 1);
      const __m256i packed =
          _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(pixels, toThrees), joinThrees);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(out + 3 * k), sixWords, packed);
    }
    jLow = _mm256_add_pd(jLow, eight);
    jHigh = _mm256_add_pd(jHigh, eight);
  }
  if (k < count) PaintRgb8SpanPlain(job, i, jFirst + k, jLast, out + 3 * k);
}
