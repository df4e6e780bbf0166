// Writes the straightened block in one of the formats of block_format.h (PNG
// and PPM 8-bit RGB, JPEG, WebP), streamed from its painter a band of rows at a
// time, whole or not at all (see output_file.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "block_format.h"
#include "block_rows.h"
#include "geometry/raster_surface.h"
#include "jpeg_block.h"

struct BlockFileOptions {
  int jpegQuality = kDefaultJpegQuality;  // 1 .. 100
  int webpQuality = 0;                    // 0: lossless; 1 .. 100: lossy
  int threads = 0;                        // 0: one per processor
  // An RGB ICC profile written into PNG (iCCP, instead of sRGB), JPEG (APP2)
  // and WebP (ICCP) files byte for byte; PPM holds none. Empty: none. The caller keeps
  // the bytes alive while the file is written.
  std::span<const std::uint8_t> iccProfile = {};
};

// Throws Exception("cannot write: <cause>") on failure.
void WriteBlockFile(const std::string& path, BlockFormat format, const BlockRows& block,
                    const BlockFileOptions& options = {});
// A block held whole in memory.
void WriteBlockFile(const std::string& path, BlockFormat format, const RasterSurface& block,
                    const BlockFileOptions& options = {});

// The same bytes to an open stream (standard output, say), flushed. Throws
// Exception("cannot write: <cause>").
void WriteBlockStream(std::FILE* file, BlockFormat format, const BlockRows& block,
                      const BlockFileOptions& options = {});
