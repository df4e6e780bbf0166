// Reads a picture file for swivlet-rotate: a JPEG, decoded exactly as the
// window's picture is, or a PNG (through libpng; transparency is laid over
// white, as on a fresh bitmap). Pixels come out as 0x00BBGGRR, rows top-down.
// Every failure is an Exception whose message is the cause, for the caller to
// put behind the file's name.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "geometry/raster_surface.h"

inline constexpr std::int64_t kMaxPicturePixels = 100'000'000;

// Refuses pictures of more than maxPixels pixels before decoding them.
RasterPicture ReadPictureBytes(std::span<const std::uint8_t> bytes,
                               std::int64_t maxPixels = kMaxPicturePixels);
RasterPicture ReadPictureFile(const std::string& path,
                              std::int64_t maxPixels = kMaxPicturePixels);
