// The block's samples one at a time: the plain formula on the pixels in memory.
// Runs on any processor; the vector routines hand their leftovers to it.
#include <algorithm>

#include "block_job.h"
#include "geometry/block_sample.h"
#include "geometry/colour.h"

void PaintSpanScalar(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out) {
  const BlockTurn turn{job.c, job.s};
  for (int j = jFirst; j <= jLast; ++j) {
    const SamplePosition p = SampleAt(i, j, turn, job.centreX, job.centreY, job.W, job.H);
    std::uint32_t word = job.outside;
    if (p.inside) {
      word = (job.pixels[(static_cast<std::ptrdiff_t>(p.sy) - job.y0) * job.stride +
                         (static_cast<std::ptrdiff_t>(p.sx) - job.x0)] &
              kColourBits) |
             job.fixedBits;
    }
    *out++ = word;
  }
}

void FillSpanScalar(const BlockJob&, std::uint32_t* out, int count, std::uint32_t colour) {
  std::fill(out, out + count, colour);
}

void FinishScalar(const BlockJob&) {}
