// The smooth sampling rules written once: from a sample's stored position to
// the picture pixels it reads (its taps, clamped to the picture) and their
// weights (smooth_kernel.h), and the weighted sum in one fixed order. Every path that paints a
// bilinear or bicubic block, in the tool and in the Python module, goes
// through these, so they agree bit for bit. Only for files compiled for the
// baseline instruction set (see block/block_job.h). Depends on the standard
// library only.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "interpolation.h"
#include "smooth_kernel.h"

// One sample's taps a side: picture columns (rows) clamped to the picture, so
// the border pixel repeats, and their weights.
struct SmoothTaps {
  int count = 2;  // 2 (bilinear) or 4 (bicubic)
  int column[4] = {};
  int row[4] = {};
  double wx[4] = {};
  double wy[4] = {};
};

// The taps along one axis for stored coordinate s on a picture `extent`
// pixels long. Pixel centres lie at whole numbers plus one half, so the
// position among them is s - 0.5, which is negative below the first centre:
// hence floor, not truncation.
inline void AxisTaps(Interpolation rule, float s, int extent, int* index, double* weight) {
  const double u = static_cast<double>(s) - 0.5;
  const double below = std::floor(u);
  const double f = u - below;
  // An inside sample has 0 <= s < extent, so below is -1 .. extent - 1.
  const bool cubic = rule == Interpolation::Bicubic;
  AxisWeights(cubic, f, weight);
  const int first = static_cast<int>(below) - (cubic ? 1 : 0);
  const int count = cubic ? 4 : 2;
  for (int k = 0; k < count; ++k) index[k] = std::clamp(first + k, 0, extent - 1);
}

// The taps of an inside sample at stored column sx and top-down row sy.
inline SmoothTaps TapsAt(Interpolation rule, float sx, float sy, int W, int H) {
  SmoothTaps taps;
  taps.count = rule == Interpolation::Bicubic ? 4 : 2;
  AxisTaps(rule, sx, W, taps.column, taps.wx);
  AxisTaps(rule, sy, H, taps.row, taps.wy);
  return taps;
}

// The weighted sum of `channels` channels: each tap row's samples weighted
// along the row first, then the rows weighted down the column, in tap order.
// read(x, y, values) puts pixel (x, y)'s channels into values[0 .. channels - 1].
template <int kMaxChannels, typename Read>
inline void Smoothed(const SmoothTaps& taps, int channels, Read read, double* out) {
  double pixel[kMaxChannels];
  for (int c = 0; c < channels; ++c) out[c] = 0.0;
  for (int b = 0; b < taps.count; ++b) {
    double across[kMaxChannels] = {};
    for (int a = 0; a < taps.count; ++a) {
      read(taps.column[a], taps.row[b], pixel);
      for (int c = 0; c < channels; ++c) across[c] += taps.wx[a] * pixel[c];
    }
    for (int c = 0; c < channels; ++c) out[c] += taps.wy[b] * across[c];
  }
}

// An integer channel: the value rounded to nearest (halves up) and clamped to
// 0 .. fullScale.
inline std::uint32_t RoundedSample(double value, double fullScale) {
  return static_cast<std::uint32_t>(std::clamp(std::floor(value + 0.5), 0.0, fullScale));
}

// An inside sample of a W x H picture of colour words (0x00BBGGRR), as a
// colour word. Pixel (x, y) of it is held at pixels[(y - y0) * stride + x - x0].
inline std::uint32_t SmoothColour(Interpolation rule, float sx, float sy,
                                  const std::uint32_t* pixels, std::ptrdiff_t stride, int x0,
                                  int y0, int W, int H) {
  const SmoothTaps taps = TapsAt(rule, sx, sy, W, H);
  double rgb[3];
  Smoothed<3>(
      taps, 3,
      [&](int x, int y, double* v) {
        const std::uint32_t word = pixels[(static_cast<std::ptrdiff_t>(y) - y0) * stride +
                                          (static_cast<std::ptrdiff_t>(x) - x0)];
        for (int c = 0; c < 3; ++c) v[c] = static_cast<double>(word >> (8 * c) & 0xFFu);
      },
      rgb);
  return RoundedSample(rgb[0], 255.0) | RoundedSample(rgb[1], 255.0) << 8 |
         RoundedSample(rgb[2], 255.0) << 16;
}
