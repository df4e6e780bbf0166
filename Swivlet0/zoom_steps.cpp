/*
 * Steps a zoom through the sorted table, fits a picture into an area and words the result.
 */
#include "zoom_steps.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

double ZoomStepIn(double zoom) {
  for (const double step : kZoomSteps) {
    // Strictly above, so 1.0 goes on to 1.5, and a fitted 0.4 between steps goes to 0.5.
    if (step > zoom) return step;
  }
  return std::end(kZoomSteps)[-1];
}

double ZoomStepOut(double zoom) {
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
    if (*it < zoom) return *it;
  }
  return kZoomSteps[0];
}

double FitZoom(int width, int height, int areaWidth, int areaHeight) {
  // The tighter side decides, and the floors of 1 prevent division by zero.
  return std::min(static_cast<double>(std::max(1, areaWidth)) / std::max(1, width),
                  static_cast<double>(std::max(1, areaHeight)) / std::max(1, height));
}

std::string ZoomStatusText(double zoom) {
  const double percent = zoom * 100.0;
  char text[32];
  std::snprintf(text, sizeof text, percent >= 100.0 ? "Zoom %.0f %%" : "Zoom %.3g %%", percent);
  return text;
}
