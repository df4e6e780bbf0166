// The block as a PNG (8-bit RGB, or RGBA for rows with alpha; sRGB), compressed on every processor
// at once: the block is cut into bands, each band filtered and deflated on its own by libdeflate,
// every band but the last turned from a finished stream into one ended as by a sync flush
// (deflate_join.h), and the pieces, written in order, make one valid zlib stream whose checksum is
// combined from the bands' checksums. The chunks are written here, with their CRCs: libpng's
// writer compresses rows itself and takes no compressed image data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "block_rows.h"

// How the rows are cut into bands and compressed.
struct PngBands {
  // Each band's filtered rows, at least one row: large enough that what
  // deflate cannot refer back to across a cut (32 KB) costs little, small
  // enough that a few bands per processor stay in the caches' neighbourhood.
  std::size_t bytes = 512 * 1024;
  // Bands whose every row repeats the row above (rows of the outside colour
  // alone) filter to the same bytes, so the first one's compressed bytes
  // serve them all; false compresses each, the plain way, for comparison.
  bool reuseRepeated = true;
};

// Throws Exception(<cause>) when compression fails; write errors are left in the
// stream's error state.
// With a profile, an iCCP chunk holds it in place of the sRGB chunk.
void WritePngBlock(std::FILE* file, const BlockRows& block, int threads,
                   std::span<const std::uint8_t> iccProfile = {}, const PngBands& bands = {});
