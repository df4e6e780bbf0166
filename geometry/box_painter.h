// A box's straightened output painted a band of rows at a time into the
// caller's memory: output pixel (i, j) is the box_sample.h sample of (i, j),
// nearest or smooth by the sampling rule, the fill where it falls off the
// picture (a transparent fill gives words with alpha in their top byte, 255
// inside and all 0 outside), or with antialiasing the mean of its
// sub-samples' words.
#pragma once
#include <cstddef>
#include <cstdint>

#include "block/block_job.h"
#include "block_options.h"
#include "block_sampling.h"
#include "box.h"
#include "box/box_job.h"
#include "box_sample.h"
#include "pixel_region.h"
#include "surface.h"

class BoxPainter {
 public:
  // `picture` must stay valid and unchanged while the painter is used, and
  // hold every pixel the box reads (BoxReadRect with the rule's reach;
  // std::logic_error otherwise); `map` from a box BoxFault passes.
  // BlockPath::Avx512 paints as Avx2 does.
  BoxPainter(const RegionView& picture, const BoxMap& map, const BlockSampling& sampling = {},
             BlockPath path = BlockPath::Automatic);

  int Width() const { return map_.OutputWidth(); }
  int Height() const { return map_.OutputHeight(); }

  // Output rows firstRow .. lastRow, every column, row r at
  // out + (r - firstRow) * stride. Safe to call from several threads at once.
  void Paint(int firstRow, int lastRow, std::uint32_t* out, std::ptrdiff_t stride) const;

 private:
  // The words of one row of samples, every column's at `offset` into it.
  void PaintSamples(const BoxRowTerms& terms, double offset, std::uint32_t* row) const;

  BoxMap map_;
  BoxJob job_;
  Interpolation rule_;
  bool vectors_;        // nearest samples by PaintBoxSpanAvx2
  BlockJob smoothJob_;  // the picture for PaintPlacedSmoothAvx2
  bool smoothVectors_;  // smooth samples placed here, their words by it
};

// The plain formula, one sample at a time with nothing formed ahead: the
// whole output, row r at out + r * stride. Every faster path must paint the
// same words.
void PaintBoxReference(const RegionView& picture, const BoxMap& map, const BlockSampling& sampling,
                       std::uint32_t* out, std::ptrdiff_t stride);

// Paints the output with its top-left corner at the surface's (0, 0), the
// part that lies on the surface, a row at a time through WriteRow: the
// picture's pixels from its bitmap's memory when it has them there, else
// read once through the bitmap's surface.
void DrawBoxBlock(Surface& surface, SampledPicture& image, const BoxMap& map,
                  const BlockSampling& sampling = {});

// How many of the output's pixels have their centre's sample on a W x H
// picture.
std::int64_t CountBoxInside(int W, int H, const BoxMap& map);
