#include "rotated_block.h"

#include <algorithm>
#include <cmath>

namespace {

// The part of the block that lies on the surface: rows and columns 0 to the
// returned value, inclusive; -1 when nothing of it does.
int LastOnSurface(int N, int extent) {
  const long long last = 2LL * N;
  return static_cast<int>(std::min<long long>(last, extent - 1LL));
}

// The same arithmetic as SampleAt, a row at a time, straight on the pixels.
// i * s and i * c are exact in double, so hoisting them changes no bit.
void PaintRowsDirect(const Raster& picture, const Raster& target, BlockTurn turn,
                     float centreX, float centreY, int N, int lastRow, int lastColumn) {
  const double c = turn.c, s = turn.s, cx = centreX, cy = centreY;
  const double W = picture.width, H = picture.height;
  for (int row = lastRow; row >= 0; --row) {
    const int i = N - row;
    const double is = static_cast<double>(i) * s;
    const double ic = static_cast<double>(i) * c;
    std::uint32_t* out = target.pixels + row * target.stride;
    for (int column = 0; column <= lastColumn; ++column) {
      const double j = column - N;
      const float sx = static_cast<float>(j * c - is + cx);
      const float syUp = static_cast<float>(j * s + ic + cy);
      const float sy = static_cast<float>(H - syUp);
      Colour colour = OutsideColour;
      if (sx >= 0.0f && sx < W && sy >= 0.0f && sy < H) {
        colour = picture.pixels[static_cast<std::ptrdiff_t>(sy) * picture.stride +
                                static_cast<std::ptrdiff_t>(sx)] &
                 0x00FFFFFFu;
      }
      out[column] = colour | target.fixedBits;
    }
  }
}

}  // namespace

BlockTurn TurnOf(float angle, float degToRadFactor) {
  const double radians = static_cast<double>(angle) * degToRadFactor;
  return {static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians))};
}

SamplePosition SampleAt(int i, int j, BlockTurn turn, float centreX, float centreY, int W,
                        int H) {
  SamplePosition p;
  p.sx = static_cast<float>(static_cast<double>(j) * turn.c - static_cast<double>(i) * turn.s +
                            centreX);
  const float syUp = static_cast<float>(static_cast<double>(j) * turn.s +
                                        static_cast<double>(i) * turn.c + centreY);
  p.sy = static_cast<float>(static_cast<double>(H) - syUp);
  // Each stored single against the exact bound; a NaN fails every comparison.
  p.inside = p.sx >= 0.0f && static_cast<double>(p.sx) < W && p.sy >= 0.0f &&
             static_cast<double>(p.sy) < H;
  return p;
}

void DrawRotatedBlockReference(Surface& surface, Picture& image, float CentreX, float CentreY,
                               int N, float Angle, float degToRadFactor) {
  const int W = image.Width();
  const int H = image.Height();
  const BlockTurn turn = TurnOf(Angle, degToRadFactor);
  const int lastRow = LastOnSurface(N, surface.Height());
  const int lastColumn = LastOnSurface(N, surface.Width());
  // Bottom row first (i = -N), each row left to right, as the block is defined.
  for (int row = lastRow; row >= 0; --row) {
    const int i = N - row;
    for (int column = 0; column <= lastColumn; ++column) {
      const SamplePosition p = SampleAt(i, column - N, turn, CentreX, CentreY, W, H);
      Colour colour = OutsideColour;
      if (p.inside) {
        colour = image.BitmapSurface().Pixel(static_cast<int>(p.sx), static_cast<int>(p.sy));
      }
      surface.SetPixel(column, row, colour);
    }
  }
}

void DrawRotatedBlock(Surface& surface, Picture& image, float CentreX, float CentreY, int N,
                      float Angle, float degToRadFactor) {
  const Raster target = surface.DirectPixels();
  const Raster picture = image.BitmapSurface().DirectPixels();
  if (!target || !picture || picture.width != image.Width() ||
      picture.height != image.Height()) {
    DrawRotatedBlockReference(surface, image, CentreX, CentreY, N, Angle, degToRadFactor);
    return;
  }
  const int lastRow = LastOnSurface(N, target.height);
  const int lastColumn = LastOnSurface(N, target.width);
  if (lastRow < 0 || lastColumn < 0) return;
  PaintRowsDirect(picture, target, TurnOf(Angle, degToRadFactor), CentreX, CentreY, N, lastRow,
                  lastColumn);
  surface.Changed(0, 0, lastColumn + 1, lastRow + 1);
}

std::int64_t CountInsideSamples(int W, int H, float CentreX, float CentreY, int N, float Angle,
                                float degToRadFactor) {
  const BlockTurn turn = TurnOf(Angle, degToRadFactor);
  std::int64_t inside = 0;
  for (int i = -N; i <= N; ++i) {
    for (int j = -N; j <= N; ++j) {
      inside += SampleAt(i, j, turn, CentreX, CentreY, W, H).inside;
    }
  }
  return inside;
}
