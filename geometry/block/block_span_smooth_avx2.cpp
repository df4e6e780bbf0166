// The smooth rules' samples eight at a time with AVX2: the positions by the
// sample formula's vector form (sample_vectors.h), then, four lanes of
// doubles at a time, the very operations of smooth_sample.h in its order, as
// the AVX-512 routine does with eight, so every lane has the plain formula's
// bits. Nothing here is contracted (the build forbids it). Compiled with
// -mavx2 and only called when the processor has it; calls no inline function
// of any header but sample_vectors.h's static ones. Leftover samples go to
// the plain routine.
#include <immintrin.h>

#include "block_job.h"
#include "sample_vectors.h"

namespace {

// Keys' kernel as smooth_sample.h's CubicWeights writes it, with a = -0.5.
constexpr double kA = -0.5;

inline __m256d Near(__m256d t) {
  const __m256d inner =
      _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(kA + 2.0), t), _mm256_set1_pd(kA + 3.0));
  return _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(inner, t), t), _mm256_set1_pd(1.0));
}

inline __m256d Far(__m256d t) {
  __m256d v = _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(kA), t), _mm256_set1_pd(5.0 * kA));
  v = _mm256_add_pd(_mm256_mul_pd(v, t), _mm256_set1_pd(8.0 * kA));
  return _mm256_sub_pd(_mm256_mul_pd(v, t), _mm256_set1_pd(4.0 * kA));
}

// One axis's taps for four lanes: the first tap not clamped, the clamped
// indices and the weights.
struct AxisTaps4 {
  __m128i first;
  __m128i index[4];
  __m256d weight[4];
};

inline AxisTaps4 Axis(bool cubic, __m256d s, int extent) {
  AxisTaps4 taps;
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d u = _mm256_sub_pd(s, _mm256_set1_pd(0.5));
  const __m256d below = _mm256_floor_pd(u);
  const __m256d f = _mm256_sub_pd(u, below);
  __m128i first = _mm256_cvttpd_epi32(below);
  if (cubic) {
    taps.weight[0] = Far(_mm256_add_pd(one, f));
    taps.weight[1] = Near(f);
    taps.weight[2] = Near(_mm256_sub_pd(one, f));
    taps.weight[3] = Far(_mm256_sub_pd(_mm256_set1_pd(2.0), f));
    first = _mm_sub_epi32(first, _mm_set1_epi32(1));
  } else {
    taps.weight[0] = _mm256_sub_pd(one, f);
    taps.weight[1] = f;
  }
  taps.first = first;
  const __m128i last = _mm_set1_epi32(extent - 1), zero = _mm_setzero_si128();
  for (int k = 0; k < (cubic ? 4 : 2); ++k) {
    taps.index[k] =
        _mm_max_epi32(_mm_min_epi32(_mm_add_epi32(first, _mm_set1_epi32(k)), last), zero);
  }
  return taps;
}

// The words of one tap row's taps, read in the lanes of `inside` alone.
inline void RowWords(const BlockJob& job, bool cubic, const AxisTaps4& x, __m128i rowStart,
                     __m128i inside, __m128i* words) {
  const int* base = reinterpret_cast<const int*>(job.pixels);
  if (!cubic && job.W >= 2) {
    // A bilinear row's two taps lie side by side: one 8-byte read gets both
    // (see the AVX-512 routine).
    const __m128i zero = _mm_setzero_si128(), lastPair = _mm_set1_epi32(job.W - 2);
    const __m128i pairAt = _mm_max_epi32(_mm_min_epi32(x.first, lastPair), zero);
    const __m256i pair = _mm256_mask_i32gather_epi64(
        _mm256_setzero_si256(), reinterpret_cast<const long long*>(base),
        _mm_add_epi32(rowStart, pairAt), _mm256_cvtepi32_epi64(inside), 4);
    const __m128i low = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(pair, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    const __m128i high = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(pair, _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7)));
    words[0] = _mm_blendv_epi8(low, high, _mm_cmpgt_epi32(x.first, lastPair));
    words[1] = _mm_blendv_epi8(high, low, _mm_cmpgt_epi32(zero, x.first));
    return;
  }
  for (int a = 0; a < (cubic ? 4 : 2); ++a) {
    words[a] = _mm_mask_i32gather_epi32(_mm_setzero_si128(), base,
                                        _mm_add_epi32(rowStart, x.index[a]), inside, 4);
  }
}

// Four samples (sx, sy as doubles) of which the lanes of `inside` (all ones)
// are on the picture: their colour words, the outside word elsewhere.
inline __m128i Colours4(const BlockJob& job, bool cubic, __m256d sx, __m256d sy, __m128i inside) {
  const AxisTaps4 x = Axis(cubic, sx, job.W), y = Axis(cubic, sy, job.H);
  const int count = cubic ? 4 : 2;
  const __m128i stride = _mm_set1_epi32(static_cast<int>(job.stride));
  const __m128i byte = _mm_set1_epi32(0xFF);
  __m256d sum[3] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
  for (int b = 0; b < count; ++b) {
    __m256d across[3] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
    __m128i words[4];
    // Where held column 0 of tap row b would lie, as an offset (an index of
    // a held pixel once its column is added).
    const __m128i rowStart =
        _mm_sub_epi32(_mm_mullo_epi32(_mm_sub_epi32(y.index[b], _mm_set1_epi32(job.y0)), stride),
                      _mm_set1_epi32(job.x0));
    RowWords(job, cubic, x, rowStart, inside, words);
    for (int a = 0; a < count; ++a) {
      for (int c = 0; c < 3; ++c) {
        const __m256d value =
            _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(words[a], 8 * c), byte));
        across[c] = _mm256_add_pd(across[c], _mm256_mul_pd(x.weight[a], value));
      }
    }
    for (int c = 0; c < 3; ++c) {
      sum[c] = _mm256_add_pd(sum[c], _mm256_mul_pd(y.weight[b], across[c]));
    }
  }
  __m128i colour = _mm_set1_epi32(static_cast<int>(job.fixedBits));
  for (int c = 0; c < 3; ++c) {
    const __m256d rounded = _mm256_floor_pd(_mm256_add_pd(sum[c], _mm256_set1_pd(0.5)));
    const __m256d clamped =
        _mm256_min_pd(_mm256_max_pd(rounded, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    colour = _mm_or_si128(colour, _mm_slli_epi32(_mm256_cvttpd_epi32(clamped), 8 * c));
  }
  return _mm_blendv_epi8(_mm_set1_epi32(static_cast<int>(job.outside)), colour, inside);
}

}  // namespace

int PaintPlacedSmoothAvx2(const BlockJob& job, const float* sx, const float* sy,
                          const std::uint32_t* inside, int count, std::uint32_t* out) {
  const bool cubic = job.interpolation == Interpolation::Bicubic;
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inside + k));
    const __m128i words = Colours4(job, cubic, _mm256_cvtps_pd(_mm_loadu_ps(sx + k)),
                                   _mm256_cvtps_pd(_mm_loadu_ps(sy + k)), lanes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), words);
  }
  return k;
}

void PaintSpanSmoothAvx2(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out) {
  const RowVectors8 row = RowVectorsAvx2(job.c, job.s, job.centreX, job.centreY, i, job.W, job.H);
  const bool cubic = job.interpolation == Interpolation::Bicubic;
  const __m256d eight = _mm256_set1_pd(8.0);
  __m256d jLow = _mm256_add_pd(_mm256_set1_pd(jFirst), _mm256_setr_pd(0, 1, 2, 3));
  __m256d jHigh = _mm256_add_pd(jLow, _mm256_set1_pd(4.0));
  const int count = jLast - jFirst + 1;
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    __m256 sx, sy, inside;
    SamplesAvx2(row, jLow, jHigh, sx, sy, inside);
    const __m256i lanes = _mm256_castps_si256(inside);
    const __m128i low =
        Colours4(job, cubic, _mm256_cvtps_pd(_mm256_castps256_ps128(sx)),
                 _mm256_cvtps_pd(_mm256_castps256_ps128(sy)), _mm256_castsi256_si128(lanes));
    const __m128i high =
        Colours4(job, cubic, _mm256_cvtps_pd(_mm256_extractf128_ps(sx, 1)),
                 _mm256_cvtps_pd(_mm256_extractf128_ps(sy, 1)), _mm256_extracti128_si256(lanes, 1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_set_m128i(high, low));
    jLow = _mm256_add_pd(jLow, eight);
    jHigh = _mm256_add_pd(jHigh, eight);
  }
  if (k < count) PaintSpanSmooth(job, i, jFirst + k, jLast, out + k);
}
