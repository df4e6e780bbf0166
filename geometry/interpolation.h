// The sampling rules a block can be painted with. Apart from the rest of
// block_sampling.h so that the painter's job (block/block_job.h), which the
// vector routines' files include, stays free of library headers.
// Depends on nothing.
#pragma once

enum class Interpolation {
  Nearest,   // the pixel the sample position truncates to
  Bilinear,  // 2 x 2 pixels around it, weighted by distance
  Bicubic,   // 4 x 4 pixels, Keys' cubic kernel with a = -0.5
};
