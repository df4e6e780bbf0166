/*
 * Judges a rotation's side against the block limit and writes the block as rows painted on
 * request, to standard output for "-" and otherwise to a file. BlockLimitFault has to come first,
 * since WriteBlockOutput narrows the side to int unchecked.
 */
#include "block_output.h"

#include "geometry/block_band.h"

std::optional<std::string> BlockLimitFault(const Rotation& r) {
  if (BlockWithinLimit(r.side)) return std::nullopt;
  return "block of " + std::to_string(r.side) + " x " + std::to_string(r.side) +
         " samples is over the limit of " + std::to_string(kMaxBlockSamples / 1'000'000) +
         " megasamples";
}

void WriteBlockOutput(const PixelView& picture, const Rotation& r, float degToRad,
                      const std::string& path, BlockFormat format,
                      const BlockFileOptions& fileOptions) {
  const int side = static_cast<int>(r.side);
  const BlockBandPainter painter(picture, r.centre.x, r.centre.y, r.N, r.angle, degToRad);
  // The painter is captured by reference and outlives both writer calls below.
  const BlockRows rows{side, side, [&painter, side](int top, int last, std::uint32_t* out) {
                         painter.Paint(top, last, out, side);
                       }};
  if (path == "-") {
    WriteBlockStream(stdout, format, rows, fileOptions);
  } else {
    WriteBlockFile(path, format, rows, fileOptions);
  }
}
