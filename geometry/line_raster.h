// The pixels a one-pixel line covers from (x0, y0) towards (x1, y1), the end
// point excluded, so that joined lines never paint a corner twice and a line of
// length zero paints nothing. Bresenham stepping along the major axis.
#pragma once
#include <cstdlib>

template <class Plot>
void ForEachLinePixel(int x0, int y0, int x1, int y1, Plot plot) {
  const long long dx = std::llabs(static_cast<long long>(x1) - x0);
  const long long dy = std::llabs(static_cast<long long>(y1) - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  long long x = x0, y = y0;
  if (dx >= dy) {
    long long err = dx / 2;
    for (long long n = 0; n < dx; ++n) {
      plot(x, y);
      x += sx;
      err -= dy;
      if (err < 0) {
        y += sy;
        err += dx;
      }
    }
  } else {
    long long err = dy / 2;
    for (long long n = 0; n < dy; ++n) {
      plot(x, y);
      y += sy;
      err -= dx;
      if (err < 0) {
        x += sx;
        err += dy;
      }
    }
  }
}
