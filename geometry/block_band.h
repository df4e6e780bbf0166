// The straightened block painted a band of rows at a time into the caller's
// memory, for writers that stream the block out instead of holding it whole.
// With the default sampling, paints the same pixels as DrawRotatedBlock on a
// (2N + 1) x (2N + 1) surface; a transparent fill gives words with alpha in
// their top byte, 255 inside and all 0 outside.
#pragma once
#include <cstddef>
#include <cstdint>

#include "block/block_job.h"
#include "block_options.h"
#include "block_sampling.h"
#include "pixel_region.h"

class BlockBandPainter {
 public:
  // `picture` must stay valid and unchanged while the painter is used; N at
  // most 2^30 - 1, so that the side fits an int. A picture held only in part
  // must hold the block's read rectangle (BlockReadRect, with the rule's
  // TapReach); one that does not is the caller's fault, refused with
  // std::logic_error before anything is read.
  BlockBandPainter(const RegionView& picture, float CentreX, float CentreY, int N, float Angle,
                   float degToRadFactor, BlockPath path = BlockPath::Automatic,
                   const BlockSampling& sampling = {});

  // The block's side, 2N + 1 rows and columns.
  int Side() const { return lastColumn_ + 1; }

  // Block rows firstRow .. lastRow, every column, row r at
  // out + (r - firstRow) * stride. Safe to call from several threads at once.
  void Paint(int firstRow, int lastRow, std::uint32_t* out, std::ptrdiff_t stride) const;

 private:
  BlockJob job_;
  RowRoutines routines_;
  int lastColumn_;
};
