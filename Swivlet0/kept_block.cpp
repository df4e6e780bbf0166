/*
 * Paints a kept block again on a surface of its own, from its box or its rotation, and words the
 * reason when no block can be had.
 */
#include "kept_block.h"

#include "Swivlet0/selection.h"
#include "geometry/box_painter.h"
#include "geometry/rotated_block.h"

RasterSurface PaintKeptBlock(const KeptBlock& kept, SampledPicture& picture) {
  if (kept.box) {
    RasterSurface block(kept.box->OutputWidth(), kept.box->OutputHeight());
    DrawBoxBlock(block, picture, *kept.box);
    return block;
  }
  const Rotation& r = kept.rotation;
  // The narrowing to int relies on the block not being TooLarge(), which WhyNoBlock tells the
  // caller beforehand.
  const auto side = static_cast<int>(r.side);
  RasterSurface block(side, side);
  DrawRotatedBlock(block, picture, r.centre.x, r.centre.y, r.N, r.angle, DegToRadFactor,
                   BlockOptions{.threads = 0});
  return block;
}

std::optional<std::string> WhyNoBlock(const std::optional<KeptBlock>& kept) {
  if (!kept) return "No block yet: pick two points and press \"rotate\" first.";
  if (kept->TooLarge()) {
    // TooLarge() is false for a box, so the rotation's side is the right one here.
    const std::string side = std::to_string(kept->rotation.side);
    return "The block of " + side + " x " + side + " samples is too large to keep (the limit is " +
           std::to_string(kMaxBlockSamples / 1'000'000) + " megasamples).";
  }
  return std::nullopt;
}
