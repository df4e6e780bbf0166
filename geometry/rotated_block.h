// The straightened block: (2N + 1) x (2N + 1) samples of a picture around
// (CentreX, CentreY), turned by -Angle degrees, painted with its top-left corner
// at the surface's (0, 0). Surface pixel (N + j, N - i) shows the picture at
// centre + j (c, s) + i (-s, c), y up; samples off the picture are OutsideColour.
// Only the part of the block that lies on the surface is sampled and painted.
#pragma once
#include <cstdint>

#include "surface.h"

// The cosine and sine of the angle, each stored as a single.
struct BlockTurn {
  float c = 0.0f;
  float s = 0.0f;
};
BlockTurn TurnOf(float angle, float degToRadFactor);

// One sample position, stored as singles: column and top-down row.
struct SamplePosition {
  float sx = 0.0f;
  float sy = 0.0f;
  bool inside = false;
};
SamplePosition SampleAt(int i, int j, BlockTurn turn, float centreX, float centreY, int W,
                        int H);

// Paints the block, choosing the fastest path both sides allow.
void DrawRotatedBlock(Surface& surface, Picture& image, float CentreX, float CentreY, int N,
                      float Angle, float degToRadFactor);

// The plain per-sample formula: one pixel read through the picture's bitmap
// surface per inside sample and one pixel write per block pixel. Every faster
// path must paint the same pixels.
void DrawRotatedBlockReference(Surface& surface, Picture& image, float CentreX, float CentreY,
                               int N, float Angle, float degToRadFactor);

// How many of the block's samples fall on the picture.
std::int64_t CountInsideSamples(int W, int H, float CentreX, float CentreY, int N, float Angle,
                                float degToRadFactor);
