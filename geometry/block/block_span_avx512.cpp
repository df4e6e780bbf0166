// The block's samples sixteen at a time with AVX-512F. The same double
// operations in the same order as the plain formula, each rounded to a single
// where it rounds, give the same bits: (j c - i s) + cx, (j s + i c) + cy, then
// H minus the stored row (as singles, see below). Compiled with -mavx512f and
// only called when the processor has it (see block_dispatch.cpp); calls no
// inline function of any header, which the linker could otherwise pick for
// other callers.
#include <immintrin.h>

#include "block_job.h"
#include "geometry/colour.h"

namespace {

// Two halves of eight stored singles each, as one vector of sixteen.
inline __m512 Join(__m256 low, __m256 high) {
  return _mm512_castpd_ps(
      _mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(low)), _mm256_castps_pd(high), 1));
}

// Lanes before out reaches a 64-byte boundary, where whole vectors can be
// streamed; 16 when it is on one.
inline int LanesToBoundary(const std::uint32_t* out) {
  const int lanes = static_cast<int>((64 - (reinterpret_cast<std::uintptr_t>(out) & 63)) / 4);
  return lanes == 0 ? 16 : lanes;
}

// Stores the first `lanes` lanes at out; a whole vector on a boundary goes
// around the caches when the job streams.
inline void Store(const BlockJob& job, std::uint32_t* out, int lanes, __m512i colour) {
  if (lanes == 16 && job.stream && (reinterpret_cast<std::uintptr_t>(out) & 63) == 0) {
    _mm512_stream_si512(reinterpret_cast<__m512i*>(out), colour);
  } else {
    _mm512_mask_storeu_epi32(out, static_cast<__mmask16>((1u << lanes) - 1), colour);
  }
}

// Reads ahead (into the second-level cache) the lines of four of the sixteen
// samples some rows further down. Only an address is formed, never
// dereferenced, so it may lie anywhere.
inline void ReadAhead(const BlockJob& job, __m512i index) {
  alignas(64) int lanes[16];
  _mm512_store_si512(lanes, index);
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(job.pixels);
  for (int lane = 0; lane < 16; lane += 4) {
    _mm_prefetch(reinterpret_cast<const char*>(base + (lanes[lane] + job.readAhead) * 4),
                 _MM_HINT_T1);
  }
}

}  // namespace

void PaintSpanAvx512(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out) {
  const __m512d c = _mm512_set1_pd(job.c), s = _mm512_set1_pd(job.s);
  const __m512d cx = _mm512_set1_pd(job.centreX), cy = _mm512_set1_pd(job.centreY);
  const __m512d is = _mm512_set1_pd(static_cast<double>(i) * job.s);
  const __m512d ic = _mm512_set1_pd(static_cast<double>(i) * job.c);
  // W and H are at most 2^24, so as singles they are exact, and the single
  // comparisons below are the exact ones.
  const __m512 zero = _mm512_setzero_ps();
  const __m512 Wf = _mm512_set1_ps(static_cast<float>(job.W));
  const __m512 Hf = _mm512_set1_ps(static_cast<float>(job.H));
  const __m512i stride = _mm512_set1_epi32(static_cast<int>(job.stride));
  const __m512i outside = _mm512_set1_epi32(static_cast<int>(OutsideColour));
  const __m512i colourBits = _mm512_set1_epi32(static_cast<int>(kColourBits));
  const __m512i fixedBits = _mm512_set1_epi32(static_cast<int>(job.fixedBits));
  const __m512d iota = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7), eight = _mm512_set1_pd(8.0);

  const int count = jLast - jFirst + 1;
  for (int k = 0, lanes = job.stream ? LanesToBoundary(out) : 16; k < count;
       k += lanes, lanes = 16) {
    if (lanes > count - k) lanes = count - k;
    const __m512d jLow = _mm512_add_pd(_mm512_set1_pd(jFirst + k), iota);
    const __m512d jHigh = _mm512_add_pd(jLow, eight);

    const __m512 sx = Join(
        _mm512_cvtpd_ps(_mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(jLow, c), is), cx)),
        _mm512_cvtpd_ps(_mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(jHigh, c), is), cx)));
    const __m256 upLow =
        _mm512_cvtpd_ps(_mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(jLow, s), ic), cy));
    const __m256 upHigh =
        _mm512_cvtpd_ps(_mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(jHigh, s), ic), cy));
    // H and the stored row are both singles, and a double holds more than
    // twice a single's digits, so H minus the row rounded once to a single is
    // what the double difference rounded to a single gives.
    const __m512 sy = _mm512_sub_ps(Hf, Join(upLow, upHigh));

    // The caller passes only the row's inside run, so these comparisons merely
    // guard the reads. Ordered: a NaN coordinate is outside.
    const __mmask16 wanted = static_cast<__mmask16>((1u << lanes) - 1);
    __mmask16 inside = _mm512_mask_cmp_ps_mask(wanted, sx, zero, _CMP_GE_OQ);
    inside = _mm512_mask_cmp_ps_mask(inside, sx, Wf, _CMP_LT_OQ);
    inside = _mm512_mask_cmp_ps_mask(inside, sy, zero, _CMP_GE_OQ);
    inside = _mm512_mask_cmp_ps_mask(inside, sy, Hf, _CMP_LT_OQ);

    const __m512i index = _mm512_add_epi32(
        _mm512_mullo_epi32(_mm512_cvttps_epi32(sy), stride), _mm512_cvttps_epi32(sx));
    if (job.readAhead != 0) ReadAhead(job, index);
    __m512i colour = _mm512_mask_i32gather_epi32(outside, inside, index, job.pixels, 4);
    colour = _mm512_or_si512(_mm512_and_si512(colour, colourBits), fixedBits);
    Store(job, out + k, lanes, colour);
  }
}

void FillSpanAvx512(const BlockJob& job, std::uint32_t* out, int count, std::uint32_t colour) {
  const __m512i value = _mm512_set1_epi32(static_cast<int>(colour));
  for (int k = 0, lanes = LanesToBoundary(out); k < count; k += lanes, lanes = 16) {
    if (lanes > count - k) lanes = count - k;
    Store(job, out + k, lanes, value);
  }
}

void FinishAvx512(const BlockJob& job) {
  if (job.stream) _mm_sfence();  // streamed stores are not ordered by themselves
}
