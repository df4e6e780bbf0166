// The smooth rules' samples sixteen at a time with AVX-512F: the positions by
// the sample formula's vector form (sample_vectors.h), then, eight lanes of
// doubles at a time, the very operations of smooth_sample.h in its order
// (floor, fraction, weights, clamped taps, the sums along each tap row and
// then down), so every lane has the plain formula's bits. Nothing here is
// contracted (the build forbids it). Compiled with -mavx512f and only called
// when the processor has it; calls no inline function of any header but
// sample_vectors.h's static ones. Leftover samples go to the plain routine.
#include <immintrin.h>

#include "block_job.h"
#include "sample_vectors.h"

namespace {

// Keys' kernel as smooth_sample.h's CubicWeights writes it, with a = -0.5.
constexpr double kA = -0.5;

inline __m512d Near(__m512d t) {
  const __m512d inner =
      _mm512_sub_pd(_mm512_mul_pd(_mm512_set1_pd(kA + 2.0), t), _mm512_set1_pd(kA + 3.0));
  return _mm512_add_pd(_mm512_mul_pd(_mm512_mul_pd(inner, t), t), _mm512_set1_pd(1.0));
}

inline __m512d Far(__m512d t) {
  __m512d v = _mm512_sub_pd(_mm512_mul_pd(_mm512_set1_pd(kA), t), _mm512_set1_pd(5.0 * kA));
  v = _mm512_add_pd(_mm512_mul_pd(v, t), _mm512_set1_pd(8.0 * kA));
  return _mm512_sub_pd(_mm512_mul_pd(v, t), _mm512_set1_pd(4.0 * kA));
}

// One axis's taps for eight lanes: clamped indices and weights.
struct AxisTaps8 {
  __m256i first;  // the first tap, not clamped
  __m256i index[4];
  __m512d weight[4];
};

inline AxisTaps8 Axis(bool cubic, __m512d s, int extent) {
  AxisTaps8 taps;
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d u = _mm512_sub_pd(s, _mm512_set1_pd(0.5));
  const __m512d below = _mm512_roundscale_pd(u, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m512d f = _mm512_sub_pd(u, below);
  __m256i first = _mm512_cvttpd_epi32(below);
  if (cubic) {
    taps.weight[0] = Far(_mm512_add_pd(one, f));
    taps.weight[1] = Near(f);
    taps.weight[2] = Near(_mm512_sub_pd(one, f));
    taps.weight[3] = Far(_mm512_sub_pd(_mm512_set1_pd(2.0), f));
    first = _mm256_sub_epi32(first, _mm256_set1_epi32(1));
  } else {
    taps.weight[0] = _mm512_sub_pd(one, f);
    taps.weight[1] = f;
  }
  taps.first = first;
  const __m256i last = _mm256_set1_epi32(extent - 1), zero = _mm256_setzero_si256();
  for (int k = 0; k < (cubic ? 4 : 2); ++k) {
    const __m256i at = _mm256_add_epi32(first, _mm256_set1_epi32(k));
    taps.index[k] = _mm256_max_epi32(_mm256_min_epi32(at, last), zero);
  }
  return taps;
}

// The words of one tap row's taps, read in the lanes of `inside` alone.
inline void RowWords(const BlockJob& job, bool cubic, const AxisTaps8& x, __m256i rowStart,
                     __m256i inside, __mmask8 insideBits, __m256i* words) {
  const int* base = reinterpret_cast<const int*>(job.pixels);
  if (!cubic && job.W >= 2) {
    // A bilinear row's two taps lie side by side, so one 8-byte read gets
    // both; where the border clamps them onto one pixel, that pixel is
    // taken twice.
    const __m256i zero = _mm256_setzero_si256(), lastPair = _mm256_set1_epi32(job.W - 2);
    const __m256i pairAt = _mm256_max_epi32(_mm256_min_epi32(x.first, lastPair), zero);
    const __m512i pair = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), insideBits,
                                                     _mm256_add_epi32(rowStart, pairAt), base, 4);
    const __m256i low = _mm512_cvtepi64_epi32(pair);
    const __m256i high = _mm512_cvtepi64_epi32(_mm512_srli_epi64(pair, 32));
    words[0] = _mm256_blendv_epi8(low, high, _mm256_cmpgt_epi32(x.first, lastPair));
    words[1] = _mm256_blendv_epi8(high, low, _mm256_cmpgt_epi32(zero, x.first));
    return;
  }
  for (int a = 0; a < (cubic ? 4 : 2); ++a) {
    words[a] = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base,
                                           _mm256_add_epi32(rowStart, x.index[a]), inside, 4);
  }
}

// Eight samples (sx, sy as doubles) of which the lanes of `inside` (all ones;
// the same lanes as insideBits) are on the picture: their colour words, the
// outside word elsewhere.
inline __m256i Colours8(const BlockJob& job, bool cubic, __m512d sx, __m512d sy, __m256i inside,
                        __mmask8 insideBits) {
  const AxisTaps8 x = Axis(cubic, sx, job.W), y = Axis(cubic, sy, job.H);
  const int count = cubic ? 4 : 2;
  const __m256i stride = _mm256_set1_epi32(static_cast<int>(job.stride));
  const __m256i byte = _mm256_set1_epi32(0xFF);
  __m512d sum[3] = {_mm512_setzero_pd(), _mm512_setzero_pd(), _mm512_setzero_pd()};
  for (int b = 0; b < count; ++b) {
    // Where held column 0 of tap row b would lie, as an offset (an index of
    // a held pixel once its column is added).
    const __m256i rowStart = _mm256_sub_epi32(
        _mm256_mullo_epi32(_mm256_sub_epi32(y.index[b], _mm256_set1_epi32(job.y0)), stride),
        _mm256_set1_epi32(job.x0));
    __m512d across[3] = {_mm512_setzero_pd(), _mm512_setzero_pd(), _mm512_setzero_pd()};
    __m256i words[4];
    RowWords(job, cubic, x, rowStart, inside, insideBits, words);
    for (int a = 0; a < count; ++a) {
      const __m256i word = words[a];
      for (int c = 0; c < 3; ++c) {
        const __m512d value =
            _mm512_cvtepi32_pd(_mm256_and_si256(_mm256_srli_epi32(word, 8 * c), byte));
        across[c] = _mm512_add_pd(across[c], _mm512_mul_pd(x.weight[a], value));
      }
    }
    for (int c = 0; c < 3; ++c)
      sum[c] = _mm512_add_pd(sum[c], _mm512_mul_pd(y.weight[b], across[c]));
  }
  __m256i colour = _mm256_set1_epi32(static_cast<int>(job.fixedBits));
  for (int c = 0; c < 3; ++c) {
    const __m512d rounded = _mm512_roundscale_pd(_mm512_add_pd(sum[c], _mm512_set1_pd(0.5)),
                                                 _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d clamped =
        _mm512_min_pd(_mm512_max_pd(rounded, _mm512_setzero_pd()), _mm512_set1_pd(255.0));
    colour = _mm256_or_si256(colour, _mm256_slli_epi32(_mm512_cvttpd_epi32(clamped), 8 * c));
  }
  return _mm256_blendv_epi8(_mm256_set1_epi32(static_cast<int>(job.outside)), colour, inside);
}

// As the nearest routine reads ahead: the lines of four of the sixteen
// samples some rows further down, here every tap row of them. Only addresses
// are formed, never dereferenced, so they may lie anywhere.
inline void ReadAhead(const BlockJob& job, bool cubic, __m512 sx, __m512 sy) {
  const __m512i index = _mm512_add_epi32(
      _mm512_mullo_epi32(_mm512_sub_epi32(_mm512_cvttps_epi32(sy), _mm512_set1_epi32(job.y0)),
                         _mm512_set1_epi32(static_cast<int>(job.stride))),
      _mm512_sub_epi32(_mm512_cvttps_epi32(sx), _mm512_set1_epi32(job.x0)));
  alignas(64) int lanes[16];
  _mm512_store_si512(lanes, index);
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(job.pixels);
  for (int row = cubic ? -1 : 0; row <= (cubic ? 2 : 1); ++row) {
    for (int lane = 0; lane < 16; lane += 4) {
      const std::intptr_t at = lanes[lane] + job.readAhead + row * job.stride;
      _mm_prefetch(reinterpret_cast<const char*>(base + at * 4), _MM_HINT_T1);
    }
  }
}

// Half 0 or 1 of sixteen lanes' positions and inside mask, painted into out.
template <int kHalf>
inline void PaintHalf(const BlockJob& job, bool cubic, __m512 sx, __m512 sy, __m512i inside,
                      __mmask16 insideBits, std::uint32_t* out) {
  const __m256 sxHalf = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(sx), kHalf));
  const __m256 syHalf = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(sy), kHalf));
  const __m256i colour = Colours8(job, cubic, _mm512_cvtps_pd(sxHalf), _mm512_cvtps_pd(syHalf),
                                  _mm512_extracti64x4_epi64(inside, kHalf),
                                  static_cast<__mmask8>(insideBits >> (8 * kHalf)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * kHalf), colour);
}

}  // namespace

void PaintSpanSmoothAvx512(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out) {
  const RowVectors16 row =
      RowVectorsAvx512(job.c, job.s, job.centreX, job.centreY, i, job.W, job.H);
  const bool cubic = job.interpolation == Interpolation::Bicubic;
  const int count = jLast - jFirst + 1;
  int k = 0;
  for (; k + 16 <= count; k += 16) {
    __m512 sx, sy;
    const __mmask16 inside = SamplesAvx512(row, jFirst + k, 0xFFFF, sx, sy);
    if (job.readAhead != 0) ReadAhead(job, cubic, sx, sy);
    const __m512i lanes = _mm512_maskz_set1_epi32(inside, -1);
    PaintHalf<0>(job, cubic, sx, sy, lanes, inside, out + k);
    PaintHalf<1>(job, cubic, sx, sy, lanes, inside, out + k);
  }
  if (k < count) PaintSpanSmooth(job, i, jFirst + k, jLast, out + k);
}
