// The body the WebP, HEIF and JPEG XL fuzz targets share: the input read
// through the picture-file reader as viewers show it, under a pixel limit low
// enough that every input is quick. Whatever the library makes of it, the
// reader either refuses it with an Exception or gives a picture of its
// declared size, an orientation of 1 to 8 and an RGB profile or none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "imaging/exception.h"
#include "imaging/read/icc_profile.h"
#include "imaging/read/oriented_reader.h"
#include "imaging/read/picture_file.h"

inline void FuzzWholeFile(const std::uint8_t* data, std::size_t size) {
  try {
    PictureReader reader(std::span<const std::uint8_t>(data, size),
                         PictureLimits{.maxPixels = 4'000'000});
    if (reader.Orientation() < 1 || reader.Orientation() > 8) std::abort();
    if (!reader.IccProfile().empty() && !IsRgbIccProfile(reader.IccProfile())) std::abort();
    OrientedReader shown(reader, true);
    const RasterPicture picture = ReadShownPicture(shown);
    if (picture.Width() != shown.Width() || picture.Height() != shown.Height()) std::abort();
  } catch (const Exception&) {
  }
}
