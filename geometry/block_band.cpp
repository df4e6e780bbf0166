#include "block_band.h"

#include "block/block_painter.h"
#include "colour.h"
#include "rotated_block.h"

namespace {

BlockJob SampledJob(BlockJob job, const BlockSampling& sampling) {
  job.interpolation = sampling.interpolation;
  if (sampling.fill.transparent) {
    job.fixedBits = kOpaqueBits;
    job.outside = 0;
  } else {
    job.outside = sampling.fill.colour & kColourBits;
  }
  return job;
}

}  // namespace

BlockBandPainter::BlockBandPainter(const PixelView& picture, float CentreX, float CentreY, int N,
                                   float Angle, float degToRadFactor, BlockPath path,
                                   const BlockSampling& sampling)
    : job_(SampledJob(BlockJobFor(picture, TurnOf(Angle, degToRadFactor), CentreX, CentreY, N, 0),
                      sampling)),
      routines_(ChooseRowRoutines(path, job_)),
      lastColumn_(2 * N) {}

void BlockBandPainter::Paint(int firstRow, int lastRow, std::uint32_t* out,
                             std::ptrdiff_t stride) const {
  // A band is read again at once by its writer: no writing around the caches.
  PaintBlockRows(job_, routines_, firstRow, lastRow, lastColumn_, out, stride);
}
