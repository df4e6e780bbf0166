#include "block_band.h"

#include "block/block_painter.h"
#include "rotated_block.h"

BlockBandPainter::BlockBandPainter(const PixelView& picture, float CentreX, float CentreY, int N,
                                   float Angle, float degToRadFactor, BlockPath path)
    : job_(BlockJobFor(picture, TurnOf(Angle, degToRadFactor), CentreX, CentreY, N, 0)),
      routines_(ChooseRowRoutines(path, job_)),
      lastColumn_(2 * N) {}

void BlockBandPainter::Paint(int firstRow, int lastRow, std::uint32_t* out,
                             std::ptrdiff_t stride) const {
  // A band is read again at once by its writer: no writing around the caches.
  PaintBlockRows(job_, routines_, firstRow, lastRow, lastColumn_, out, stride);
}
