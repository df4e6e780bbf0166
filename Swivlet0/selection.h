// The form unit's selection state: the two picked points, which of them the next
// press sets, the apex of the last "test", and the angle factors derived at
// start-up. Plain unit-level globals, read and written on the GUI thread only.
// No window needed: the press handler calls PickPoint.
#pragma once
#include <cstdint>

#include "geometry/float_point.h"

extern const float PiValue;
extern float RadToDegFactor;
extern float DegToRadFactor;
extern FloatPoint FirstPoint;
extern FloatPoint SecondPoint;
extern std::int32_t ClickPhase;
extern FloatPoint Apex;

// Sets both factors from PiValue.
void InitAngleFactors();

// The unit's start-up and finish entries; only the first Initialize derives the
// factors.
void Initialize();
void Finalize();
std::int32_t StartupCounter();

// A press at (X, Y) of the image, the picture being pictureHeight rows high:
// sets the point that is due and flips ClickPhase.
void PickPoint(int X, int Y, int pictureHeight);

// FirstPoint, SecondPoint and ClickPhase back to their load values: a newly
// opened picture is picked afresh.
void ResetPicking();
