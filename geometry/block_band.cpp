/*
 * Prepares a block's painting once and then paints rows from that fixed state. Construction checks
 * the picture's held pixels, builds the job, puts the sampling rule and fill words into it, and
 * picks the row routines; painting only reads these members.
 */
#include "block_band.h"

#include "block/block_painter.h"
#include "block_region.h"
#include "rotated_block.h"

namespace {

// Only a picture held in part is checked: its read rectangle costs a scan.
const RegionView& Checked(const RegionView& picture, float CentreX, float CentreY, int N,
                          float Angle, float degToRadFactor, const BlockSampling& sampling) {
  if (!picture.HoldsWhole()) {
    RequireHeld(picture, BlockReadRect(picture.width, picture.height, CentreX, CentreY, N, Angle,
                                       degToRadFactor, TapReach(sampling.interpolation)));
  }
  return picture;
}

BlockJob SampledJob(BlockJob job, const BlockSampling& sampling) {
  job.interpolation = sampling.interpolation;
  const FillWords words = WordsOfFill(sampling.fill);
  job.fixedBits = words.fixedBits;
  job.outside = words.outside;
  return job;
}

}  // namespace

// job_ is declared before routines_, so ChooseRowRoutines sees the finished job, sampling
// included. Checked runs while BlockJobFor's arguments are formed, so a picture lacking pixels
// throws before a job exists. Columns count from 0: N = 3 gives lastColumn_ 6, seven columns.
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
