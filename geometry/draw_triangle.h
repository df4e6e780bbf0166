// Draws the closed triangle A-B-C, given in picture coordinates (y up), on a
// surface with the picture origin at (OriginX, OriginY), with whatever pen the
// surface holds. Nothing is filled; the surface clips.
#pragma once
#include "float_point.h"
#include "surface.h"

struct SurfacePosition {
  int x = 0;
  int y = 0;
};

// (OriginX + V.x, OriginY - V.y) formed in double, truncated toward zero.
SurfacePosition TrianglePosition(int OriginX, int OriginY, FloatPoint V);

void DrawTriangle(Surface& surface, int OriginX, int OriginY, FloatPoint A, FloatPoint B,
                  FloatPoint C);
