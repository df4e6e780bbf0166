// 8-bit RGB block samples eight at a time with AVX2: placed as the tool's AVX2
// painter places them (geometry's sample_vectors.h), each pixel gathered as
// four bytes and packed to three; by the smooth rules, geometry's smooth
// vector routines on a reader of the picture's strided bytes. Compiled with
// -mavx2 and only called when the processor has it; calls no inline function
// of any header but those two's static ones.
#include <immintrin.h>

#include "geometry/block/sample_vectors.h"
#include "geometry/block/smooth_vectors_avx2.h"
#include "rgb8_span.h"

namespace {

// Eight words' low three bytes, side by side, at out: 24 bytes.
inline void StoreThrees(__m256i words, std::uint8_t* out) {
  // Each 128-bit lane's four pixels to its first twelve bytes, then the two
  // twelves side by side: eight pixels in 24 bytes, six whole words.
  const __m256i toThrees = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i joinThrees = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0);
  const __m256i sixWords = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
  const __m256i packed =
      _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, toThrees), joinThrees);
  _mm256_maskstore_epi32(reinterpret_cast<int*>(out), sixWords, packed);
}

// The picture's strided bytes: tap (x, y) at byte y rowStride + x
// columnStride, its samples side by side; the array's last pixel in memory,
// where a 4-byte load would run past the array, read byte by byte.
struct BytesReader {
  static constexpr bool kPairs = false;
  const Rgb8SpanJob& job;
  __m128i rowStride, columnStride, lastWideRead;

  explicit BytesReader(const Rgb8SpanJob& j)
      : job(j),
        rowStride(_mm_set1_epi32(j.rowStride)),
        columnStride(_mm_set1_epi32(j.columnStride)),
        lastWideRead(_mm_set1_epi32(j.lastWideRead)) {}
  __m128i RowStart(__m128i y) const { return _mm_mullo_epi32(y, rowStride); }
  __m128i Column(__m128i x) const { return _mm_mullo_epi32(x, columnStride); }
  __m128i Gather(__m128i offsets, __m128i inside) const {
    const __m128i wide = _mm_andnot_si128(_mm_cmpgt_epi32(offsets, lastWideRead), inside);
    __m128i words = _mm_mask_i32gather_epi32(
        _mm_setzero_si128(), reinterpret_cast<const int*>(job.data), offsets, wide, 1);
    if (_mm_movemask_epi8(_mm_xor_si128(wide, inside)) != 0) {
      alignas(16) std::int32_t at[4], value[4], narrow[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(at), offsets);
      _mm_store_si128(reinterpret_cast<__m128i*>(value), words);
      _mm_store_si128(reinterpret_cast<__m128i*>(narrow), _mm_xor_si128(wide, inside));
      for (int lane = 0; lane < 4; ++lane) {
        if (narrow[lane] == 0) continue;
        value[lane] = static_cast<std::int32_t>(Rgb8PixelWord(job, at[lane]));
      }
      words = _mm_load_si128(reinterpret_cast<const __m128i*>(value));
    }
    return words;
  }
};

template <int kChannels>
void PaintSmooth(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out) {
  const RowVectors8 row = RowVectorsAvx2(job.c, job.s, job.centreX, job.centreY, i, job.W, job.H);
  const BytesReader reader(job);
  const bool cubic = job.rule == Interpolation::Bicubic;
  const std::uint32_t fixedBits = job.addAlpha ? 0xFF000000u : 0u;
  const int count = jLast - jFirst + 1;
  int k = 0;
  if (kChannels == 4 || job.addAlpha) {
    // Four bytes a sample: the words as they are.
    k = SmoothSpan8<kChannels>(reader, row, cubic, job.W, job.H, jFirst, count, fixedBits, job.fill,
                               reinterpret_cast<std::uint32_t*>(out));
    if (k < count) PaintRgb8SmoothPlain(job, i, jFirst + k, jLast, out + 4 * k);
    return;
  }
  alignas(32) std::uint32_t words[64];
  while (count - k >= 8) {
    const int stretch = count - k < 64 ? count - k : 64;
    const int painted = SmoothSpan8<kChannels>(reader, row, cubic, job.W, job.H, jFirst + k,
                                               stretch, fixedBits, job.fill, words);
    for (int m = 0; m < painted; m += 8) {
      StoreThrees(_mm256_load_si256(reinterpret_cast<const __m256i*>(words + m)),
                  out + 3 * (k + m));
    }
    k += painted;
  }
  if (k < count) PaintRgb8SmoothPlain(job, i, jFirst + k, jLast, out + 3 * k);
}

}  // namespace

void PaintRgb8SmoothAvx2(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out) {
  if (job.channels == 4) return PaintSmooth<4>(job, i, jFirst, jLast, out);
  PaintSmooth<3>(job, i, jFirst, jLast, out);
}

void PaintRgb8SpanAvx2(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out) {
  const RowVectors8 row = RowVectorsAvx2(job.c, job.s, job.centreX, job.centreY, i, job.W, job.H);
  const __m256i rowStride = _mm256_set1_epi32(job.rowStride);
  const __m256i columnStride = _mm256_set1_epi32(job.columnStride);
  const __m256i lastWideRead = _mm256_set1_epi32(job.lastWideRead);
  const __m256i fill = _mm256_set1_epi32(static_cast<int>(job.fill));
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
      StoreThrees(pixels, out + 3 * k);
    }
    jLow = _mm256_add_pd(jLow, eight);
    jHigh = _mm256_add_pd(jHigh, eight);
  }
  if (k < count) PaintRgb8SpanPlain(job, i, jFirst + k, jLast, out + 3 * k);
}
