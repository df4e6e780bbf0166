#include "scaled_block.h"

#include <cmath>

#include "rotation.h"

std::int64_t ScaledBlockSide(std::int64_t side, double scale) {
  return SizedOutput({side, side}, {.rule = BoxSizeRule::Scale, .scale = scale}).width;
}

std::optional<std::string> ScaledBlockFault(std::int64_t side, double scale) {
  const std::int64_t scaled = ScaledBlockSide(side, scale);
  if (BlockWithinLimit(scaled)) return std::nullopt;
  const std::string shown = scaled == INT64_MAX ? "too many" : std::to_string(scaled);
  return "block of " + shown + " x " + shown + " samples is over the limit of " +
         std::to_string(kMaxBlockSamples / 1'000'000) + " megasamples";
}

BoxMap ScaledBlockMap(BlockTurn turn, float centreX, float centreY, int N, int H, double scale,
                      bool antialias) {
  // Block pixel (X, Y) samples at centre + (X - N) (c, s) + (N - Y) (-s, c),
  // y up (block_sample.h); here X = u / S - 1/2 and Y = v / S - 1/2 for the
  // output pixel's centre (u, v), and y turned down on the picture.
  const double c = turn.c, s = turn.s, half = N + 0.5;
  BoxMap map;
  map.width = map.height = static_cast<int>(ScaledBlockSide(2LL * N + 1, scale));
  map.a = c / scale;
  map.b = s / scale;
  map.c = centreX - half * (c + s);
  map.d = -s / scale;
  map.e = c / scale;
  map.f = H - centreY + half * (s - c);
  if (antialias) {
    // One output pixel covers 1 / S of a block pixel each way.
    map.samplesX = map.samplesY = BoxAntialiasSamples(std::hypot(c, s) / scale);
  }
  return map;
}
