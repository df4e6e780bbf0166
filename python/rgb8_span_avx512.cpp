// 8-bit RGB block samples sixteen at a time with AVX-512F and AVX-512BW: placed
// as the tool's AVX-512 painter places them (geometry's sample_vectors.h),
// each pixel gathered as four bytes and packed to three; by the smooth rules,
// geometry's smooth vector routines on a reader of the picture's strided
// bytes. Compiled with -mavx512f -mavx512bw and only called when the
// processor has both; calls no inline function of any header but those two's
// static ones.
#include <immintrin.h>

#include "geometry/block/sample_vectors.h"
#include "geometry/block/smooth_vectors_avx512.h"
#include "rgb8_span.h"

namespace {

// Reads ahead the lines of four of the sixteen samples some rows further
// down: on a steep row each sample lies on a line of its own. Only addresses
// are formed, never dereferenced, so they may lie anywhere.
inline void ReadAhead(const Rgb8SpanJob& job, __m512i offset) {
  alignas(64) std::int32_t ahead[16];
  _mm512_store_si512(ahead, _mm512_add_epi32(offset, _mm512_set1_epi32(job.readAhead)));
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(job.data);
  for (int lane = 0; lane < 16; lane += 4) {
    _mm_prefetch(reinterpret_cast<const char*>(base + ahead[lane]), _MM_HINT_T0);
  }
}

// The first `lanes` of sixteen words' low three bytes, side by side, at
// out: 3 lanes bytes.
inline void StoreThrees(__m512i words, int lanes, std::uint8_t* out) {
  // Each 128-bit lane's four pixels to its first twelve bytes, then the four
  // twelves side by side: sixteen pixels in 48 bytes.
  const __m512i toThrees =
      _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  const __m512i joinThrees = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);
  const __m512i packed = _mm512_permutexvar_epi32(joinThrees, _mm512_shuffle_epi8(words, toThrees));
  _mm512_mask_storeu_epi8(out, (1ull << (3 * lanes)) - 1, packed);
}

// The picture's strided bytes: tap (x, y) at byte y rowStride + x
// columnStride, its samples side by side; the array's last pixel in memory,
// where a 4-byte load would run past the array, read byte by byte.
struct BytesReader {
  static constexpr bool kPairs = false;
  const Rgb8SpanJob& job;
  __m256i rowStride, columnStride, lastWideRead;

  explicit BytesReader(const Rgb8SpanJob& j)
      : job(j),
        rowStride(_mm256_set1_epi32(j.rowStride)),
        columnStride(_mm256_set1_epi32(j.columnStride)),
        lastWideRead(_mm256_set1_epi32(j.lastWideRead)) {}
  __m256i RowStart(__m256i y) const { return _mm256_mullo_epi32(y, rowStride); }
  __m256i Column(__m256i x) const { return _mm256_mullo_epi32(x, columnStride); }
  // With AVX2's gathers and comparisons: AVX-512F alone has no 8-lane forms.
  __m256i Gather(__m256i offsets, __m256i inside, __mmask8) const {
    const __m256i wide = _mm256_andnot_si256(_mm256_cmpgt_epi32(offsets, lastWideRead), inside);
    __m256i words = _mm256_mask_i32gather_epi32(
        _mm256_setzero_si256(), reinterpret_cast<const int*>(job.data), offsets, wide, 1);
    if (const unsigned narrow =
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_xor_si256(wide, inside)))) {
      alignas(32) std::int32_t at[8], value[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
      _mm256_store_si256(reinterpret_cast<__m256i*>(value), words);
      for (int lane = 0; lane < 8; ++lane) {
        if ((narrow >> lane & 1) == 0) continue;
        value[lane] = static_cast<std::int32_t>(Rgb8PixelWord(job, at[lane]));
      }
      words = _mm256_load_si256(reinterpret_cast<const __m256i*>(value));
    }
    return words;
  }
  // The lines of four of the sixteen samples some rows further down, every
  // tap row of them. Only addresses are formed, never dereferenced.
  void ReadAhead(bool cubic, __m512 sx, __m512 sy) const {
    if (job.readAhead == 0) return;
    const __m512i offset = _mm512_add_epi32(
        _mm512_mullo_epi32(_mm512_cvttps_epi32(sy), _mm512_set1_epi32(job.rowStride)),
        _mm512_mullo_epi32(_mm512_cvttps_epi32(sx), _mm512_set1_epi32(job.columnStride)));
    alignas(64) std::int32_t ahead[16];
    _mm512_store_si512(ahead, _mm512_add_epi32(offset, _mm512_set1_epi32(job.readAhead)));
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(job.data);
    for (int row = cubic ? -1 : 0; row <= (cubic ? 2 : 1); ++row) {
      for (int lane = 0; lane < 16; lane += 4) {
        const std::intptr_t at = static_cast<std::intptr_t>(ahead[lane]) +
                                 static_cast<std::intptr_t>(row) * job.rowStride;
        _mm_prefetch(reinterpret_cast<const char*>(base + at), _MM_HINT_T1);
      }
    }
  }
};

template <int kChannels>
void PaintSmooth(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out) {
  const RowVectors16 row =
      RowVectorsAvx512(job.c, job.s, job.centreX, job.centreY, i, job.W, job.H);
  const BytesReader reader(job);
  const bool cubic = job.rule == Interpolation::Bicubic;
  const std::uint32_t fixedBits = job.addAlpha ? 0xFF000000u : 0u;
  const int count = jLast - jFirst + 1;
  int k = 0;
  if (kChannels == 4 || job.addAlpha) {
    // Four bytes a sample: the words as they are.
    k = SmoothSpan16<kChannels>(reader, row, cubic, job.W, job.H, jFirst, count, fixedBits,
                                job.fill, reinterpret_cast<std::uint32_t*>(out));
    if (k < count) PaintRgb8SmoothPlain(job, i, jFirst + k, jLast, out + 4 * k);
    return;
  }
  alignas(64) std::uint32_t words[64];
  while (count - k >= 16) {
    const int stretch = count - k < 64 ? count - k : 64;
    const int painted = SmoothSpan16<kChannels>(reader, row, cubic, job.W, job.H, jFirst + k,
                                                stretch, fixedBits, job.fill, words);
    for (int m = 0; m < painted; m += 16) {
      StoreThrees(_mm512_load_si512(words + m), 16, out + 3 * (k + m));
    }
    k += painted;
  }
  if (k < count) PaintRgb8SmoothPlain(job, i, jFirst + k, jLast, out + 3 * k);
}

}  // namespace

void PaintRgb8SmoothAvx512(const Rgb8SpanJob& job, int i, int jFirst, int jLast,
                           std::uint8_t* out) {
  if (job.channels == 4) return PaintSmooth<4>(job, i, jFirst, jLast, out);
  PaintSmooth<3>(job, i, jFirst, jLast, out);
}

void PaintRgb8SpanAvx512(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out) {
  const RowVectors16 row =
      RowVectorsAvx512(job.c, job.s, job.centreX, job.centreY, i, job.W, job.H);
  const __m512i rowStride = _mm512_set1_epi32(job.rowStride);
  const __m512i columnStride = _mm512_set1_epi32(job.columnStride);
  const __m512i lastWideRead = _mm512_set1_epi32(job.lastWideRead);
  const __m512i fill = _mm512_set1_epi32(static_cast<int>(job.fill));

  const int count = jLast - jFirst + 1;
  for (int k = 0; k < count; k += 16) {
    const int lanes = count - k < 16 ? count - k : 16;
    __m512 sx, sy;
    const __mmask16 wanted = static_cast<__mmask16>((1u << lanes) - 1);
    const __mmask16 inside = SamplesAvx512(row, jFirst + k, wanted, sx, sy);
    const __m512i offset =
        _mm512_add_epi32(_mm512_mullo_epi32(_mm512_cvttps_epi32(sy), rowStride),
                         _mm512_mullo_epi32(_mm512_cvttps_epi32(sx), columnStride));
    const __mmask16 wide = _mm512_mask_cmple_epi32_mask(inside, offset, lastWideRead);
    if (job.readAhead != 0) ReadAhead(job, offset);
    const __m512i pixels = _mm512_mask_i32gather_epi32(fill, wide, offset, job.data, 1);
    std::uint8_t* const to = out + 3 * k;
    StoreThrees(pixels, lanes, to);
    if (const unsigned narrow = inside & ~wide) {
      alignas(64) std::int32_t offsets[16];
      _mm512_store_si512(offsets, offset);
      for (int lane = 0; lane < 16; ++lane) {
        if ((narrow >> lane & 1) == 0) continue;
        for (int sample = 0; sample < 3; ++sample) {
          to[3 * lane + sample] = job.data[offsets[lane] + sample];
        }
      }
    }
  }
}
