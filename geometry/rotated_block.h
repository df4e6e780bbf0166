// The straightened block: (2N + 1) x (2N + 1) samples of a picture around
// (CentreX, CentreY), turned by -Angle degrees, painted with its top-left corner
// at the surface's (0, 0). Surface pixel (N + j, N - i) shows the picture at
// centre + j (c, s) + i (-s, c), y up; samples off the picture are OutsideColour.
// Only the part of the block that lies on the surface is sampled and painted.
#pragma once
#include <cstdint>

#include "block_options.h"
#include "block_sample.h"
#include "surface.h"

BlockTurn TurnOf(float angle, float degToRadFactor);

// Paints the block, choosing the fastest path both sides allow, on one thread.
void DrawRotatedBlock(Surface& surface, SampledPicture& image, float CentreX, float CentreY, int N,
                      float Angle, float degToRadFactor);
// The same pixels, with a choice of threads and (for tests) instruction set.
void DrawRotatedBlock(Surface& surface, SampledPicture& image, float CentreX, float CentreY, int N,
                      float Angle, float degToRadFactor, const BlockOptions& options);

// The plain per-sample formula: one pixel read through the picture's bitmap
// surface per inside sample and one pixel write per block pixel. Every faster
// path must paint the same pixels.
void DrawRotatedBlockReference(Surface& surface, SampledPicture& image, float CentreX,
                               float CentreY, int N, float Angle, float degToRadFactor);

// How many of the block's samples fall on the picture.
std::int64_t CountInsideSamples(int W, int H, float CentreX, float CentreY, int N, float Angle,
                                float degToRadFactor);
