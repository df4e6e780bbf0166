// The smooth rules on four samples at a time with AVX2, for any way of
// reading a pixel: the very operations of smooth_sample.h in its order, four
// lanes of doubles at a time (floor, fraction, the weights of
// smooth_kernel.h, clamped taps, the sums along each tap row and then down),
// so every lane has the plain formula's bits. A reader says where a tap lies
// and gathers the 32-bit words there, a pixel's first sample in the low byte:
//   __m128i RowStart(__m128i y)     offset of tap row y's column 0
//   __m128i Column(__m128i x)       offset of column x from its row's start
//   __m128i Gather(__m128i offsets, __m128i inside)   the words, in inside's lanes
//   static constexpr bool kPairs    whether columns x and x + 1 lie side by
//                                   side as 32-bit words, so one 8-byte read
//                                   gets a bilinear row's two taps
// Only for files compiled with -mavx2: every function here is static, so the
// linker never takes this file's copy for another's. Depends on
// sample_vectors.h and smooth_kernel.h.
#pragma once
#include <immintrin.h>

#include <cstdint>

#include "geometry/smooth_kernel.h"
#include "sample_vectors.h"

#if defined(__AVX2__)
// One axis's taps for four lanes: the first tap not clamped, the clamped
// indices and the weights.
struct AxisTaps4 {
  __m128i first;
  __m128i index[4];
  __m256d weight[4];
};

static inline AxisTaps4 SmoothAxis4(bool cubic, __m256d s, int extent) {
  AxisTaps4 taps;
  const __m256d u = _mm256_sub_pd(s, _mm256_set1_pd(0.5));
  const __m256d below = _mm256_floor_pd(u);
  AxisWeights<__m256d>(cubic, _mm256_sub_pd(u, below), taps.weight);
  __m128i first = _mm256_cvttpd_epi32(below);
  if (cubic) first = _mm_sub_epi32(first, _mm_set1_epi32(1));
  taps.first = first;
  const __m128i last = _mm_set1_epi32(extent - 1), zero = _mm_setzero_si128();
  for (int k = 0; k < (cubic ? 4 : 2); ++k) {
    taps.index[k] =
        _mm_max_epi32(_mm_min_epi32(_mm_add_epi32(first, _mm_set1_epi32(k)), last), zero);
  }
  return taps;
}

// The words of one tap row's taps, read in the lanes of `inside` alone.
template <typename Reader>
static inline void SmoothRowWords4(const Reader& reader, bool cubic, int W, const AxisTaps4& x,
                                   const __m128i* columns, __m128i rowStart, __m128i inside,
                                   __m128i* words) {
  if constexpr (Reader::kPairs) {
    if (!cubic && W >= 2) {
      // A bilinear row's two taps lie side by side: one 8-byte read gets
      // both; where the border clamps them onto one pixel, that pixel is
      // taken twice.
      const __m128i zero = _mm_setzero_si128(), lastPair = _mm_set1_epi32(W - 2);
      const __m128i pairAt = _mm_max_epi32(_mm_min_epi32(x.first, lastPair), zero);
      const __m256i pair = reader.GatherPairs(_mm_add_epi32(rowStart, pairAt), inside);
      const __m128i low = _mm256_castsi256_si128(
          _mm256_permutevar8x32_epi32(pair, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
      const __m128i high = _mm256_castsi256_si128(
          _mm256_permutevar8x32_epi32(pair, _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7)));
      words[0] = _mm_blendv_epi8(low, high, _mm_cmpgt_epi32(x.first, lastPair));
      words[1] = _mm_blendv_epi8(high, low, _mm_cmpgt_epi32(zero, x.first));
      return;
    }
  }
  for (int a = 0; a < (cubic ? 4 : 2); ++a) {
    words[a] = reader.Gather(_mm_add_epi32(rowStart, columns[a]), inside);
  }
}

// Four samples (sx, sy as doubles) of a W x H picture, of which the lanes of
// `inside` (all ones) are on it: the words of kChannels smoothed 8-bit
// channels (the lowest byte first) with fixedBits set, `outside` elsewhere.
template <int kChannels, typename Reader>
static inline __m128i SmoothColours4(const Reader& reader, bool cubic, int W, int H, __m256d sx,
                                     __m256d sy, __m128i inside, std::uint32_t fixedBits,
                                     std::uint32_t outside) {
  const AxisTaps4 x = SmoothAxis4(cubic, sx, W), y = SmoothAxis4(cubic, sy, H);
  const int count = cubic ? 4 : 2;
  const __m128i byte = _mm_set1_epi32(0xFF);
  // The taps' offsets along a row, the same for every tap row.
  __m128i columns[4];
  for (int a = 0; a < count; ++a) columns[a] = reader.Column(x.index[a]);
  __m256d sum[kChannels];
  for (int c = 0; c < kChannels; ++c) sum[c] = _mm256_setzero_pd();
  for (int b = 0; b < count; ++b) {
    __m256d across[kChannels];
    for (int c = 0; c < kChannels; ++c) across[c] = _mm256_setzero_pd();
    __m128i words[4];
    SmoothRowWords4(reader, cubic, W, x, columns, reader.RowStart(y.index[b]), inside, words);
    for (int a = 0; a < count; ++a) {
      for (int c = 0; c < kChannels; ++c) {
        const __m256d value =
            _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(words[a], 8 * c), byte));
        across[c] = _mm256_add_pd(across[c], _mm256_mul_pd(x.weight[a], value));
      }
    }
    for (int c = 0; c < kChannels; ++c) {
      sum[c] = _mm256_add_pd(sum[c], _mm256_mul_pd(y.weight[b], across[c]));
    }
  }
  __m128i colour = _mm_set1_epi32(static_cast<int>(fixedBits));
  for (int c = 0; c < kChannels; ++c) {
    const __m256d rounded = _mm256_floor_pd(_mm256_add_pd(sum[c], _mm256_set1_pd(0.5)));
    const __m256d clamped =
        _mm256_min_pd(_mm256_max_pd(rounded, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    colour = _mm_or_si128(colour, _mm_slli_epi32(_mm256_cvttpd_epi32(clamped), 8 * c));
  }
  return _mm_blendv_epi8(_mm_set1_epi32(static_cast<int>(outside)), colour, inside);
}

// The samples j = jFirst .. of block row `row` (sample_vectors.h), eight at
// a time: their words into out, as many whole groups of eight as count
// holds; returns how many it painted, the caller paints the rest.
template <int kChannels, typename Reader>
static inline int SmoothSpan8(const Reader& reader, const RowVectors8& row, bool cubic, int W,
                              int H, int jFirst, int count, std::uint32_t fixedBits,
                              std::uint32_t outside, std::uint32_t* out) {
  const __m256d eight = _mm256_set1_pd(8.0);
  __m256d jLow = _mm256_add_pd(_mm256_set1_pd(jFirst), _mm256_setr_pd(0, 1, 2, 3));
  __m256d jHigh = _mm256_add_pd(jLow, _mm256_set1_pd(4.0));
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    __m256 sx, sy, inside;
    SamplesAvx2(row, jLow, jHigh, sx, sy, inside);
    const __m256i lanes = _mm256_castps_si256(inside);
    const __m128i low =
        SmoothColours4<kChannels>(reader, cubic, W, H, _mm256_cvtps_pd(_mm256_castps256_ps128(sx)),
                                  _mm256_cvtps_pd(_mm256_castps256_ps128(sy)),
                                  _mm256_castsi256_si128(lanes), fixedBits, outside);
    const __m128i high = SmoothColours4<kChannels>(
        reader, cubic, W, H, _mm256_cvtps_pd(_mm256_extractf128_ps(sx, 1)),
        _mm256_cvtps_pd(_mm256_extractf128_ps(sy, 1)), _mm256_extracti128_si256(lanes, 1),
        fixedBits, outside);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_set_m128i(high, low));
    jLow = _mm256_add_pd(jLow, eight);
    jHigh = _mm256_add_pd(jHigh, eight);
  }
  return k;
}
#endif
