// The block as a PNG (8-bit RGB, or RGBA for rows with alpha; sRGB), compressed on every processor
// at once: the block is cut into bands, each band filtered and deflated on its own with the 32 KB
// of filtered data before it as its dictionary and ended by a sync flush (the last one finished),
// and the pieces, written in order, make one valid zlib stream whose checksum is combined from the
// bands' checksums. The chunks are written here, with their CRCs: libpng's writer compresses rows
// itself and takes no compressed image data.
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>

#include "block_rows.h"

// Throws Exception(<cause>) when zlib refuses; write errors are left in the
// stream's error state.
// With a profile, an iCCP chunk holds it in place of the sRGB chunk.
void WritePngBlock(std::FILE* file, const BlockRows& block, int threads,
                   std::span<const std::uint8_t> iccProfile = {});
