// What the block painter's row routines share: the picture's pixels and the
// block's placement, and the row routines of each instruction set.
// Internal to geometry/. Deliberately free of inline functions and library
// headers: the vector routines' files are compiled for wider instruction sets,
// and an inline function instantiated there could be picked by the linker for
// callers on a processor without them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "geometry/interpolation.h"

struct BlockJob {
  // The held pixels, 0x00BBGGRR in the low bits: picture pixel (x, y) at
  // pixels[(y - y0) * stride + (x - x0)]. Every inside sample's taps are held.
  const std::uint32_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;  // in pixels
  int x0 = 0;
  int y0 = 0;
  int heldColumns = 0;  // the held rectangle's size
  int heldRows = 0;
  int W = 0;  // the picture's extent, for the inside test and the taps' clamping
  int H = 0;
  float c = 0.0f;  // cosine and sine of the angle, stored singles
  float s = 0.0f;
  float centreX = 0.0f;
  float centreY = 0.0f;
  int N = 0;
  std::uint32_t fixedBits = 0;  // set on every inside sample's word
  std::uint32_t outside = 0;    // the whole word of every outside sample
  Interpolation interpolation = Interpolation::Nearest;

  // Hints that change no pixel. Roughly the picture offset from a sample to
  // the same sample some rows further down the block: its cache line is read
  // ahead, since turned rows defeat the processor's own prefetching. 0: none.
  std::ptrdiff_t readAhead = 0;
  // Write around the caches: the block is too big to stay in them anyway.
  bool stream = false;
};

// Paints the samples j = jFirst .. jLast (both included, jFirst <= jLast) of
// block row i into out[0 .. jLast - jFirst], outside samples as job.outside.
using SpanPainter = void (*)(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out);
// Sets out[0 .. count - 1] to colour.
using SpanFiller = void (*)(const BlockJob& job, std::uint32_t* out, int count,
                            std::uint32_t colour);

// Makes what the routines wrote visible in order, once a thread's rows are done.
using SpanFinisher = void (*)(const BlockJob& job);

struct RowRoutines {
  SpanPainter paint;
  SpanFiller fill;
  SpanFinisher finish;
};

void PaintSpanScalar(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out);
// The smooth rules (job.interpolation), one sample at a time.
void PaintSpanSmooth(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out);
void FillSpanScalar(const BlockJob& job, std::uint32_t* out, int count, std::uint32_t colour);
void FinishScalar(const BlockJob& job);
// Need a picture with W, H <= 2^24 and every held pixel's index below 2^31, and a
// processor with AVX2, respectively AVX-512F.
void PaintSpanAvx2(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out);
void PaintSpanAvx512(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out);
void PaintSpanSmoothAvx2(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out);
void PaintSpanSmoothAvx512(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out);
void FillSpanAvx512(const BlockJob& job, std::uint32_t* out, int count, std::uint32_t colour);
// The smooth rules' colour words of samples already placed: stored positions
// sx[k], sy[k], inside[k] all ones when on the picture (else 0, and the word
// job.outside). Needs AVX2 and the vector routines' picture; paints whole
// groups of four and returns how many it painted: the caller paints the rest.
int PaintPlacedSmoothAvx2(const BlockJob& job, const float* sx, const float* sy,
                          const std::uint32_t* inside, int count, std::uint32_t* out);
void FinishAvx512(const BlockJob& job);
