// The three calls every run makes, single or batch, kept in one place: read the
// picture, paint one block, write one block. Reading takes the whole picture
// and writing the whole block; a reader of picture regions or a writer of row
// bands would come in here and nowhere else.
#pragma once
#include <optional>
#include <string>

#include "geometry/raster_surface.h"
#include "geometry/rotation.h"
#include "imaging/block_file.h"

// A failure to report as "swivlet-rotate: <subject>: <cause>".
struct Failure {
  std::string subject;
  std::string cause;
};

// The picture's name in messages: the file, "standard input" or the carried one.
std::string PictureName(const std::optional<std::string>& picture);

// A file, "-" for standard input, or (absent) the carried picture. Throws
// Failure naming the picture.
RasterPicture ReadSourcePicture(const std::optional<std::string>& picture);

// Why the block of this rotation cannot be made, if it cannot: judged on its
// side before anything is allocated or counted.
std::optional<std::string> BlockLimitFault(const Rotation& r);

// The straightened block, painted on `threads` threads (0: one per processor).
RasterSurface PaintBlock(RasterPicture& picture, const Rotation& r, float degToRad, int threads);

// To the file at `path`, whole or not at all (interrupted too: see
// imaging/output_file.h), or to standard output for "-". Throws
// Exception("cannot write: <cause>").
void WriteBlockOutput(const std::string& path, BlockFormat format, const RasterSurface& block);
