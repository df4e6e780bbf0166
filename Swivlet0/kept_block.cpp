#include "kept_block.h"

#include "geometry/rotated_block.h"
#include "Swivlet0/selection.h"

RasterSurface PaintKeptBlock(const KeptBlock& kept, SampledPicture& picture) {
  const Rotation& r = kept.rotation;
  const auto side = static_cast<int>(kept.Side());
  RasterSurface block(side, side);
  DrawRotatedBlock(block, picture, r.centre.x, r.centre.y, r.N, r.angle, DegToRadFactor,
                   BlockOptions{.threads = 0});
  return block;
}

std::optional<std::string> WhyNoBlock(const std::optional<KeptBlock>& kept) {
  if (!kept) return "Nothing to save yet: pick two points and press \"rotate\" first.";
  if (kept->TooLarge()) {
    const std::string side = std::to_string(kept->Side());
    return "The block of " + side + " x " + side +
           " samples is too large to keep (the limit is 100 megasamples).";
  }
  return std::nullopt;
}
