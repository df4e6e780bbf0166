// The zoom levels that Ctrl+Plus and Ctrl+Minus step through, and the zoom
// that fits a picture into an area. Zoom is device pixels per picture pixel.
#pragma once
#include <string>

inline constexpr double kZoomSteps[] = {0.125, 0.25, 0.33, 0.5, 0.67, 1.0, 1.5, 2.0, 3.0, 4.0, 8.0};

// The first step above `zoom` (the largest step when none is).
double ZoomStepIn(double zoom);
// The first step below `zoom` (the smallest step when none is).
double ZoomStepOut(double zoom);
// The largest zoom at which a picture of width x height fits within an area
// of areaWidth x areaHeight, all in pixels.
double FitZoom(int width, int height, int areaWidth, int areaHeight);
// The zoom as the status line shows it: "Zoom 25 %", "Zoom 12.5 %".
std::string ZoomStatusText(double zoom);
