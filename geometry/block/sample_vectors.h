// The sample formula on vectors of consecutive samples of one block row: the
// same double operations in the same order as block_sample.h, (j c - i s) +
// cx and (j s + i c) + cy, each rounded to a single where it rounds, then H
// minus the stored row as singles (see below), so every lane has the plain
// formula's bits. Only for the files compiled for AVX2 or AVX-512: every
// function here is static, so the linker never takes one file's copy, built
// for a wider instruction set, for another's. Depends on nothing.
#pragma once
#include <immintrin.h>

#if defined(__AVX2__)
// The turn, centre and picture size of one block row i, in eight lanes.
struct RowVectors8 {
  __m256d c, s, cx, cy, is, ic;
  __m256 W, H;
};

static inline RowVectors8 RowVectorsAvx2(float c, float s, float centreX, float centreY, int i,
                                         int W, int H) {
  // W and H are at most 2^24 (the callers' condition), so as singles they
  // are exact and the single comparisons are the exact ones.
  return {_mm256_set1_pd(c),
          _mm256_set1_pd(s),
          _mm256_set1_pd(centreX),
          _mm256_set1_pd(centreY),
          _mm256_set1_pd(static_cast<double>(i) * s),
          _mm256_set1_pd(static_cast<double>(i) * c),
          _mm256_set1_ps(static_cast<float>(W)),
          _mm256_set1_ps(static_cast<float>(H))};
}

// The samples j = jLow's four lanes, then jHigh's: picture column sx and
// top-down row sy as stored singles, and all ones in the lanes inside.
static inline void SamplesAvx2(const RowVectors8& v, __m256d jLow, __m256d jHigh, __m256& sx,
                               __m256& sy, __m256& inside) {
  sx = _mm256_set_m128(
      _mm256_cvtpd_ps(_mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(jHigh, v.c), v.is), v.cx)),
      _mm256_cvtpd_ps(_mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(jLow, v.c), v.is), v.cx)));
  const __m256 up = _mm256_set_m128(
      _mm256_cvtpd_ps(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(jHigh, v.s), v.ic), v.cy)),
      _mm256_cvtpd_ps(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(jLow, v.s), v.ic), v.cy)));
  // H and the stored row are both singles, and a double holds more than
  // twice a single's digits, so H minus the row rounded once to a single is
  // what the double difference rounded to a single gives.
  sy = _mm256_sub_ps(v.H, up);
  // Ordered: a NaN coordinate is outside.
  const __m256 zero = _mm256_setzero_ps();
  inside = _mm256_and_ps(
      _mm256_and_ps(_mm256_cmp_ps(sx, zero, _CMP_GE_OQ), _mm256_cmp_ps(sx, v.W, _CMP_LT_OQ)),
      _mm256_and_ps(_mm256_cmp_ps(sy, zero, _CMP_GE_OQ), _mm256_cmp_ps(sy, v.H, _CMP_LT_OQ)));
}
#endif

#if defined(__AVX512F__)
// The turn, centre and picture size of one block row i, in sixteen lanes.
struct RowVectors16 {
  __m512d c, s, cx, cy, is, ic;
  __m512 W, H;
};

static inline RowVectors16 RowVectorsAvx512(float c, float s, float centreX, float centreY, int i,
                                            int W, int H) {
  // W and H are at most 2^24 (the callers' condition), so as singles they
  // are exact and the single comparisons are the exact ones.
  return {_mm512_set1_pd(c),
          _mm512_set1_pd(s),
          _mm512_set1_pd(centreX),
          _mm512_set1_pd(centreY),
          _mm512_set1_pd(static_cast<double>(i) * s),
          _mm512_set1_pd(static_cast<double>(i) * c),
          _mm512_set1_ps(static_cast<float>(W)),
          _mm512_set1_ps(static_cast<float>(H))};
}

// Two halves of eight stored singles each, as one vector of sixteen.
static inline __m512 JoinHalves(__m256 low, __m256 high) {
  return _mm512_castpd_ps(
      _mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(low)), _mm256_castps_pd(high), 1));
}

// The samples j = jFirst .. jFirst + 15: picture column sx and top-down row
// sy as stored singles; returns which of the `wanted` lanes are inside.
static inline __mmask16 SamplesAvx512(const RowVectors16& v, int jFirst, __mmask16 wanted,
                                      __m512& sx, __m512& sy) {
  const __m512d jLow =
      _mm512_add_pd(_mm512_set1_pd(jFirst), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
  const __m512d jHigh = _mm512_add_pd(jLow, _mm512_set1_pd(8.0));
  sx = JoinHalves(
      _mm512_cvtpd_ps(_mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(jLow, v.c), v.is), v.cx)),
      _mm512_cvtpd_ps(_mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(jHigh, v.c), v.is), v.cx)));
  const __m512 up = JoinHalves(
      _mm512_cvtpd_ps(_mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(jLow, v.s), v.ic), v.cy)),
      _mm512_cvtpd_ps(_mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(jHigh, v.s), v.ic), v.cy)));
  // As in SamplesAvx2: H minus the stored row, rounded once, is exact enough.
  sy = _mm512_sub_ps(v.H, up);
  // Ordered: a NaN coordinate is outside.
  const __m512 zero = _mm512_setzero_ps();
  __mmask16 inside = _mm512_mask_cmp_ps_mask(wanted, sx, zero, _CMP_GE_OQ);
  inside = _mm512_mask_cmp_ps_mask(inside, sx, v.W, _CMP_LT_OQ);
  inside = _mm512_mask_cmp_ps_mask(inside, sy, zero, _CMP_GE_OQ);
  return _mm512_mask_cmp_ps_mask(inside, sy, v.H, _CMP_LT_OQ);
}
#endif
