// Saving a kept block: the one place that calls imaging's block writer, so
// that the window writes, format for format, what swivlet-rotate writes.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "geometry/raster_surface.h"

// The formats the writer takes, as a file dialog's filter, one entry each in
// the list's order (imaging/write/block_format.h), the default first.
std::string BlockFileFilter();

// Writes the block in the format the name's extension asks for, whole or not
// at all, with the picture's RGB profile where the format holds one. Throws an Exception "<path>:
// <cause>" when the name asks for no format the writer takes or the file cannot be written.
void SaveBlockFile(const std::string& path, const RasterSurface& block,
                   std::span<const std::uint8_t> iccProfile = {});
