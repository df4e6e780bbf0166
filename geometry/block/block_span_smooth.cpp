// The smooth rules' samples one at a time: the stored sample position as the
// nearest rule has it, then the taps and weights of smooth_sample.h on the
// pixels in memory. Any processor.
#include "block_job.h"
#include "geometry/block_sample.h"
#include "geometry/smooth_sample.h"

void PaintSpanSmooth(const BlockJob& job, int i, int jFirst, int jLast, std::uint32_t* out) {
  const BlockTurn turn{job.c, job.s};
  for (int j = jFirst; j <= jLast; ++j) {
    const SamplePosition p = SampleAt(i, j, turn, job.centreX, job.centreY, job.W, job.H);
    *out++ = p.inside ? SmoothColour(job.interpolation, p.sx, p.sy, job.pixels, job.stride, job.x0,
                                     job.y0, job.W, job.H) |
                            job.fixedBits
                      : job.outside;
  }
}
