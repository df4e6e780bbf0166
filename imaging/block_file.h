// Writes the straightened block as OUT.png or OUT.ppm (8-bit RGB), whole or
// not at all (see output_file.h).
#pragma once
#include <string>

#include "geometry/raster_surface.h"

enum class BlockFormat { Png, Ppm };

// The format the name's extension asks for (case ignored); false if neither.
bool BlockFormatOf(const std::string& path, BlockFormat& format);

// Throws Exception("cannot write: <cause>") on failure.
void WriteBlockFile(const std::string& path, BlockFormat format, const RasterSurface& block);
