// 8-bit RGB block samples sixteen at a time with AVX-512F and AVX-512BW: placed
// as the tool's AVX-512 painter places them (geometry's sample_vectors.h),
// each pixel gathered as four bytes and packed to three. Compiled with
// -mavx512f -mavx512bw and only called when the processor has both; calls no
// inline function of any header but that one's static ones.
#include <immintrin.h>

#include "geometry/block/sample_vectors.h"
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

}  // namespace

void PaintRgb8SpanAvx512(const Rgb8SpanJob& job, int i, int jFirst, int jLast, std::uint8_t* out) {
  const RowVectors16 row =
      RowVectorsAvx512(job.c, job.s, job.centreX, job.centreY, i, job.W, job.H);
  const __m512i rowStride = _mm512_set1_epi32(job.rowStride);
  const __m512i columnStride = _mm512_set1_epi32(job.columnStride);
  const __m512i lastWideRead = _mm512_set1_epi32(job.lastWideRead);
  const __m512i fill = _mm512_set1_epi32(static_cast<int>(job.fill));
  // Each 128-bit lane's four pixels to its first twelve bytes, then the four
  // twelves side by side: sixteen pixels in 48 bytes.
  const __m512i toThrees =
      _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  const __m512i joinThrees = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);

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
    const __m512i packed =
        _mm512_permutexvar_epi32(joinThrees, _mm512_shuffle_epi8(pixels, toThrees));
    std::uint8_t* const to = out + 3 * k;
    _mm512_mask_storeu_epi8(to, (1ull << (3 * lanes)) - 1, packed);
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
