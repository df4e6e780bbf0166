// A box's nearest samples four at a time with AVX2, and the placing of any
// samples four at a time: the same double operations in the same order as
// box_sample.h, a u + row term, the perspective quotient, one rounding to
// single, then the single comparisons, so every lane has the plain formula's
// bits. Compiled with -mavx2 and only
// called when the processor has it (box_painter.cpp).
#include <immintrin.h>

#include "box_job.h"

int PaintBoxSpanAvx2(const BoxJob& job, double rowX, double rowY, double rowZ, double offset,
                     int iFirst, int iLast, std::uint32_t* out) {
  const __m256d a = _mm256_set1_pd(job.a), d = _mm256_set1_pd(job.d), g = _mm256_set1_pd(job.g);
  const __m256d rx = _mm256_set1_pd(rowX), ry = _mm256_set1_pd(rowY), rz = _mm256_set1_pd(rowZ);
  // W and H are at most 2^24, so as singles they are exact.
  const __m128 W = _mm_set1_ps(static_cast<float>(job.W)),
               H = _mm_set1_ps(static_cast<float>(job.H));
  const __m128 zero = _mm_setzero_ps();
  const __m128i stride = _mm_set1_epi32(static_cast<int>(job.stride));
  const __m128i outside = _mm_set1_epi32(static_cast<int>(job.outside));
  const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF);
  const __m128i x0 = _mm_set1_epi32(job.x0), y0 = _mm_set1_epi32(job.y0);
  const __m128i fixedBits = _mm_set1_epi32(static_cast<int>(job.fixedBits));
  // u = (i - margin) + offset for four consecutive i: the whole part exact
  // in double, the offset added once, as the plain formula adds it.
  __m256d whole = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(iFirst - job.margin)),
                                _mm256_setr_pd(0, 1, 2, 3));
  const __m256d four = _mm256_set1_pd(4.0), du = _mm256_set1_pd(offset);
  const int count = iLast - iFirst + 1;
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m256d u = _mm256_add_pd(whole, du);
    __m256d x = _mm256_add_pd(_mm256_mul_pd(a, u), rx);
    __m256d y = _mm256_add_pd(_mm256_mul_pd(d, u), ry);
    if (job.perspective) {
      const __m256d z = _mm256_add_pd(_mm256_mul_pd(g, u), rz);
      x = _mm256_div_pd(x, z);
      y = _mm256_div_pd(y, z);
    }
    const __m128 sx = _mm256_cvtpd_ps(x), sy = _mm256_cvtpd_ps(y);
    // Ordered: a NaN coordinate is outside.
    const __m128 inside =
        _mm_and_ps(_mm_and_ps(_mm_cmp_ps(sx, zero, _CMP_GE_OQ), _mm_cmp_ps(sx, W, _CMP_LT_OQ)),
                   _mm_and_ps(_mm_cmp_ps(sy, zero, _CMP_GE_OQ), _mm_cmp_ps(sy, H, _CMP_LT_OQ)));
    const __m128i mask = _mm_castps_si128(inside);
    // Lanes outside may hold any index: the gather skips them.
    const __m128i index = _mm_add_epi32(
        _mm_mullo_epi32(_mm_and_si128(_mm_sub_epi32(_mm_cvttps_epi32(sy), y0), mask), stride),
        _mm_and_si128(_mm_sub_epi32(_mm_cvttps_epi32(sx), x0), mask));
    __m128i colour =
        _mm_mask_i32gather_epi32(outside, reinterpret_cast<const int*>(job.pixels), index, mask, 4);
    colour =
        _mm_blendv_epi8(outside, _mm_or_si128(_mm_and_si128(colour, colourBits), fixedBits), mask);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), colour);
    whole = _mm256_add_pd(whole, four);
  }
  return k;
}

int PlaceBoxSamplesAvx2(const BoxJob& job, const double* u, double rowX, double rowY, double rowZ,
                        int count, float* sx, float* sy, std::uint32_t* inside) {
  const __m256d a = _mm256_set1_pd(job.a), d = _mm256_set1_pd(job.d), g = _mm256_set1_pd(job.g);
  const __m256d rx = _mm256_set1_pd(rowX), ry = _mm256_set1_pd(rowY), rz = _mm256_set1_pd(rowZ);
  const __m128 W = _mm_set1_ps(static_cast<float>(job.W)),
               H = _mm_set1_ps(static_cast<float>(job.H));
  const __m128 zero = _mm_setzero_ps();
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m256d uk = _mm256_loadu_pd(u + k);
    __m256d x = _mm256_add_pd(_mm256_mul_pd(a, uk), rx);
    __m256d y = _mm256_add_pd(_mm256_mul_pd(d, uk), ry);
    if (job.perspective) {
      const __m256d z = _mm256_add_pd(_mm256_mul_pd(g, uk), rz);
      x = _mm256_div_pd(x, z);
      y = _mm256_div_pd(y, z);
    }
    const __m128 fx = _mm256_cvtpd_ps(x), fy = _mm256_cvtpd_ps(y);
    const __m128 in =
        _mm_and_ps(_mm_and_ps(_mm_cmp_ps(fx, zero, _CMP_GE_OQ), _mm_cmp_ps(fx, W, _CMP_LT_OQ)),
                   _mm_and_ps(_mm_cmp_ps(fy, zero, _CMP_GE_OQ), _mm_cmp_ps(fy, H, _CMP_LT_OQ)));
    _mm_storeu_ps(sx + k, fx);
    _mm_storeu_ps(sy + k, fy);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(inside + k), _mm_castps_si128(in));
  }
  return k;
}
