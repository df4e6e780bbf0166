// The block's samples sixteen at a time with AVX-512F, placed by the sample
// formula's vector form (sample_vectors.h), which gives its bits. Compiled with
// -mavx512f and only called when the processor has it (see
// block_dispatch.cpp); calls no inline function of any header but that one's
// static ones, which the linker cannot pick for other callers.
#include <immintrin.h>

#include "block_job.h"
#include "geometry/colour.h"
#include "sample_vectors.h"

namespace {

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
  const RowVectors16 row =
      RowVectorsAvx512(job.c, job.s, job.centreX, job.centreY, i, job.W, job.H);
  const __m512i stride = _mm512_set1_epi32(static_cast<int>(job.stride));
  const __m512i x0 = _mm512_set1_epi32(job.x0), y0 = _mm512_set1_epi32(job.y0);
  const __m512i outside = _mm512_set1_epi32(static_cast<int>(job.outside));
  const __m512i colourBits = _mm512_set1_epi32(static_cast<int>(kColourBits));
  const __m512i fixedBits = _mm512_set1_epi32(static_cast<int>(job.fixedBits));

  const int count = jLast - jFirst + 1;
  for (int k = 0, lanes = job.stream ? LanesToBoundary(out) : 16; k < count;
       k += lanes, lanes = 16) {
    if (lanes > count - k) lanes = count - k;
    // The caller passes only the row's inside run, so the inside lanes merely
    // guard the reads.
    __m512 sx, sy;
    const __mmask16 wanted = static_cast<__mmask16>((1u << lanes) - 1);
    const __mmask16 inside = SamplesAvx512(row, jFirst + k, wanted, sx, sy);

    const __m512i index =
        _mm512_add_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(_mm512_cvttps_epi32(sy), y0), stride),
                         _mm512_sub_epi32(_mm512_cvttps_epi32(sx), x0));
    if (job.readAhead != 0) ReadAhead(job, index);
    __m512i colour = _mm512_mask_i32gather_epi32(outside, inside, index, job.pixels, 4);
    colour = _mm512_mask_mov_epi32(
        outside, inside, _mm512_or_si512(_mm512_and_si512(colour, colourBits), fixedBits));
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
