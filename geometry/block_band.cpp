#include "block_band.h"

#include <stdexcept>

#include "block/block_painter.h"
#include "block_region.h"
#include "colour.h"
#include "rotated_block.h"

namespace {

// The painter reads only the pixels of the block's read rectangle; a picture
// held in part must hold them all, or a sample would read memory it does not.
const RegionView& Checked(const RegionView& picture, float CentreX, float CentreY, int N,
                          float Angle, float degToRadFactor, const BlockSampling& sampling) {
  if (picture.HoldsWhole()) return picture;
  const PictureRect read = BlockReadRect(picture.width, picture.height, CentreX, CentreY, N, Angle,
                                         degToRadFactor, TapReach(sampling.interpolation));
  if (!RectHolds(picture.rect, read)) {
    throw std::logic_error("the picture's held pixels lack some the block reads");
  }
  return picture;
}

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

BlockBandPainter::BlockBandPainter(const RegionView& picture, float CentreX, float CentreY, int N,
                                   float Angle, float degToRadFactor, BlockPath path,
                                   const BlockSampling& sampling)
    : job_(SampledJob(
          BlockJobFor(Checked(picture, CentreX, CentreY, N, Angle, degToRadFactor, sampling),
                      TurnOf(Angle, degToRadFactor), CentreX, CentreY, N, 0),
          sampling)),
      routines_(ChooseRowRoutines(path, job_)),
      lastColumn_(2 * N) {}

void BlockBandPainter::Paint(int firstRow, int lastRow, std::uint32_t* out,
                             std::ptrdiff_t stride) const {
  // A band is read again at once by its writer: no writing around the caches.
  PaintBlockRows(job_, routines_, firstRow, lastRow, lastColumn_, out, stride);
}
