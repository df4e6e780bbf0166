// The part of a picture that a straightened block reads: the smallest
// rectangle of picture pixels that holds every inside sample's pixel. A
// reader that decodes only this rectangle gives the painter all it reads.
#pragma once
#include "picture_rect.h"

struct BoxMap;
struct RegionView;

// For the block of DrawRotatedBlock on a W x H picture; a rule whose taps
// reach `reach` pixels further (TapReach) reads that much more on every side,
// within the picture.
PictureRect BlockReadRect(int W, int H, float CentreX, float CentreY, int N, float Angle,
                          float degToRadFactor, int reach = 0);

// For a box's output (box.h) on a W x H picture: the pixels under the
// output's samples' bounding rectangle, one more on every side, and `reach`
// more for the taps, within the picture. Every inside sample's pixels lie in
// it, though not every pixel in it is read.
PictureRect BoxReadRect(int W, int H, const BoxMap& map, int reach = 0);

// A painter reads only the pixels of its read rectangle `read`: a picture held
// in part must hold them all, or a sample would read memory it does not.
// Throws std::logic_error when it does not; the caller's fault, never input's.
void RequireHeld(const RegionView& picture, const PictureRect& read);
