// How far down the picture a block reaches, so that a batch can make it as
// soon as the rows down to there have been read. Depends on geometry alone.
#pragma once
#include "geometry/rotation.h"

// The last picture row (top-down) any sample of the block can read: a bound
// from the block's reach, N times the square root of 2 around its centre, with
// room for rounding; -1 if none, the last row if the centre is not a number.
int LastRowRead(const Rotation& r, int pictureHeight);
