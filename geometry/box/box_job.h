// What the box painter's row routines share: the picture's pixels, the box's
// map and what outside samples show. Internal to geometry/. Free of inline
// functions and library headers, like block/block_job.h, since the vector
// routine's file is compiled for a wider instruction set.
#pragma once
#include <cstddef>
#include <cstdint>

struct BoxJob {
  // The held pixels, 0x00BBGGRR in the low bits: picture pixel (x, y) at
  // pixels[(y - y0) * stride + (x - x0)]. Every inside sample's taps are held.
  const std::uint32_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;  // in pixels
  int x0 = 0;
  int y0 = 0;
  int heldColumns = 0;  // the held rectangle's size
  int heldRows = 0;
  int W = 0;  // the picture's extent, which decides what is inside
  int H = 0;
  // The map as BoxMap holds it.
  double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0, g = 0, h = 0;
  int margin = 0;
  bool perspective = false;
  std::uint32_t fixedBits = 0;  // set on every inside sample's word
  std::uint32_t outside = 0;    // the whole word of every outside sample
};

// Nearest samples i = iFirst .. iLast of output row j into out[0 .. iLast -
// iFirst], given the row's terms as box_sample.h forms them and the samples'
// offset into their pixels along the row (u = (i - margin) + offset). Needs AVX2 and a
// picture with W, H <= 2^24 and every held pixel's index below 2^31; returns the
// number of samples painted, a multiple of four: the caller paints the rest.
int PaintBoxSpanAvx2(const BoxJob& job, double rowX, double rowY, double rowZ, double offset,
                     int iFirst, int iLast, std::uint32_t* out);

// The stored positions of samples at u[0 .. count - 1] along a row with the
// given terms, and whether each is inside (all ones, else 0), as
// box_sample.h forms them, four at a time; returns how many it placed, a
// multiple of four. Same needs as PaintBoxSpanAvx2.
int PlaceBoxSamplesAvx2(const BoxJob& job, const double* u, double rowX, double rowY, double rowZ,
                        int count, float* sx, float* sy, std::uint32_t* inside);
