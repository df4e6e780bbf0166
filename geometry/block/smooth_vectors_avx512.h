// The smooth rules on eight samples at a time with AVX-512F, for any way of
// reading a pixel, as smooth_vectors_avx2.h does with four: the very
// operations of smooth_sample.h in its order, so every lane has the plain
// formula's bits. A reader says where a tap lies and gathers the 32-bit
// words there, a pixel's first sample in the low byte:
//   __m256i RowStart(__m256i y)     offset of tap row y's column 0
//   __m256i Column(__m256i x)       offset of column x from its row's start
//   __m256i Gather(__m256i offsets, __m256i inside, __mmask8 insideBits)
//   static constexpr bool kPairs    (and GatherPairs) as for AVX2
//   void ReadAhead(bool cubic, __m512 sx, __m512 sy)  a hint for sixteen
//                                   samples' taps some rows further down
// Only for files compiled with -mavx512f: every function here is static, so
// the linker never takes this file's copy for another's. Depends on
// sample_vectors.h and smooth_kernel.h.
#pragma once
#include <immintrin.h>

#include <cstdint>

#include "geometry/smooth_kernel.h"
#include "sample_vectors.h"

#if defined(__AVX512F__)
// One axis's taps for eight lanes: clamped indices and weights.
struct AxisTaps8 {
  __m256i first;  // the first tap, not clamped
  __m256i index[4];
  __m512d weight[4];
};

static inline AxisTaps8 SmoothAxis8(bool cubic, __m512d s, int extent) {
  AxisTaps8 taps;
  const __m512d u = _mm512_sub_pd(s, _mm512_set1_pd(0.5));
  const __m512d below = _mm512_roundscale_pd(u, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  AxisWeights<__m512d>(cubic, _mm512_sub_pd(u, below), taps.weight);
  __m256i first = _mm512_cvttpd_epi32(below);
  if (cubic) first = _mm256_sub_epi32(first, _mm256_set1_epi32(1));
  taps.first = first;
  const __m256i last = _mm256_set1_epi32(extent - 1), zero = _mm256_setzero_si256();
  for (int k = 0; k < (cubic ? 4 : 2); ++k) {
    const __m256i at = _mm256_add_epi32(first, _mm256_set1_epi32(k));
    taps.index[k] = _mm256_max_epi32(_mm256_min_epi32(at, last), zero);
  }
  return taps;
}

// The words of one tap row's taps, read in the lanes of `inside` alone.
template <typename Reader>
static inline void SmoothRowWords8(const Reader& reader, bool cubic, int W, const AxisTaps8& x,
                                   const __m256i* columns, __m256i rowStart, __m256i inside,
                                   __mmask8 insideBits, __m256i* words) {
  if constexpr (Reader::kPairs) {
    if (!cubic && W >= 2) {
      // A bilinear row's two taps lie side by side, so one 8-byte read gets
      // both; where the border clamps them onto one pixel, that pixel is
      // taken twice.
      const __m256i zero = _mm256_setzero_si256(), lastPair = _mm256_set1_epi32(W - 2);
      const __m256i pairAt = _mm256_max_epi32(_mm256_min_epi32(x.first, lastPair), zero);
      const __m512i pair = reader.GatherPairs(_mm256_add_epi32(rowStart, pairAt), insideBits);
      const __m256i low = _mm512_cvtepi64_epi32(pair);
      const __m256i high = _mm512_cvtepi64_epi32(_mm512_srli_epi64(pair, 32));
      words[0] = _mm256_blendv_epi8(low, high, _mm256_cmpgt_epi32(x.first, lastPair));
      words[1] = _mm256_blendv_epi8(high, low, _mm256_cmpgt_epi32(zero, x.first));
      return;
    }
  }
  for (int a = 0; a < (cubic ? 4 : 2); ++a) {
    words[a] = reader.Gather(_mm256_add_epi32(rowStart, columns[a]), inside, insideBits);
  }
}

// Eight samples (sx, sy as doubles) of a W x H picture, of which the lanes
// of `inside` (all ones; the same lanes as insideBits) are on it: the words
// of kChannels smoothed 8-bit channels with fixedBits set, `outside`
// elsewhere.
template <int kChannels, typename Reader>
static inline __m256i SmoothColours8(const Reader& reader, bool cubic, int W, int H, __m512d sx,
                                     __m512d sy, __m256i inside, __mmask8 insideBits,
                                     std::uint32_t fixedBits, std::uint32_t outside) {
  const AxisTaps8 x = SmoothAxis8(cubic, sx, W), y = SmoothAxis8(cubic, sy, H);
  const int count = cubic ? 4 : 2;
  const __m256i byte = _mm256_set1_epi32(0xFF);
  // The taps' offsets along a row, the same for every tap row.
  __m256i columns[4];
  for (int a = 0; a < count; ++a) columns[a] = reader.Column(x.index[a]);
  __m512d sum[kChannels];
  for (int c = 0; c < kChannels; ++c) sum[c] = _mm512_setzero_pd();
  for (int b = 0; b < count; ++b) {
    __m512d across[kChannels];
    for (int c = 0; c < kChannels; ++c) across[c] = _mm512_setzero_pd();
    __m256i words[4];
    SmoothRowWords8(reader, cubic, W, x, columns, reader.RowStart(y.index[b]), inside, insideBits,
                    words);
    for (int a = 0; a < count; ++a) {
      for (int c = 0; c < kChannels; ++c) {
        const __m512d value =
            _mm512_cvtepi32_pd(_mm256_and_si256(_mm256_srli_epi32(words[a], 8 * c), byte));
        across[c] = _mm512_add_pd(across[c], _mm512_mul_pd(x.weight[a], value));
      }
    }
    for (int c = 0; c < kChannels; ++c) {
      sum[c] = _mm512_add_pd(sum[c], _mm512_mul_pd(y.weight[b], across[c]));
    }
  }
  __m256i colour = _mm256_set1_epi32(static_cast<int>(fixedBits));
  for (int c = 0; c < kChannels; ++c) {
    const __m512d rounded = _mm512_roundscale_pd(_mm512_add_pd(sum[c], _mm512_set1_pd(0.5)),
                                                 _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d clamped =
        _mm512_min_pd(_mm512_max_pd(rounded, _mm512_setzero_pd()), _mm512_set1_pd(255.0));
    colour = _mm256_or_si256(colour, _mm256_slli_epi32(_mm512_cvttpd_epi32(clamped), 8 * c));
  }
  return _mm256_blendv_epi8(_mm256_set1_epi32(static_cast<int>(outside)), colour, inside);
}

// Half 0 or 1 of sixteen lanes' positions and inside mask: its eight words.
template <int kHalf, int kChannels, typename Reader>
static inline __m256i SmoothHalf(const Reader& reader, bool cubic, int W, int H, __m512 sx,
                                 __m512 sy, __m512i inside, __mmask16 insideBits,
                                 std::uint32_t fixedBits, std::uint32_t outside) {
  const __m256 sxHalf = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(sx), kHalf));
  const __m256 syHalf = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(sy), kHalf));
  return SmoothColours8<kChannels>(
      reader, cubic, W, H, _mm512_cvtps_pd(sxHalf), _mm512_cvtps_pd(syHalf),
      _mm512_extracti64x4_epi64(inside, kHalf), static_cast<__mmask8>(insideBits >> (8 * kHalf)),
      fixedBits, outside);
}

// The samples j = jFirst .. of block row `row` (sample_vectors.h), sixteen
// at a time: their words into out, as many whole groups of sixteen as count
// holds; returns how many it painted, the caller paints the rest.
template <int kChannels, typename Reader>
static inline int SmoothSpan16(const Reader& reader, const RowVectors16& row, bool cubic, int W,
                               int H, int jFirst, int count, std::uint32_t fixedBits,
                               std::uint32_t outside, std::uint32_t* out) {
  int k = 0;
  for (; k + 16 <= count; k += 16) {
    __m512 sx, sy;
    const __mmask16 inside = SamplesAvx512(row, jFirst + k, 0xFFFF, sx, sy);
    reader.ReadAhead(cubic, sx, sy);
    const __m512i lanes = _mm512_maskz_set1_epi32(inside, -1);
    const __m256i low =
        SmoothHalf<0, kChannels>(reader, cubic, W, H, sx, sy, lanes, inside, fixedBits, outside);
    const __m256i high =
        SmoothHalf<1, kChannels>(reader, cubic, W, H, sx, sy, lanes, inside, fixedBits, outside);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 8), high);
  }
  return k;
}
#endif
