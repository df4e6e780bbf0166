// A picture's orientation tag read from its Exif block with libexif: the JPEG
// APP1 block ("Exif\0\0" and then TIFF-structured data) or a PNG eXIf chunk
// (the TIFF-structured data alone). The block comes from the file and may be
// anything: whatever is damaged, missing or out of range gives 1, the stored
// grid as it is, and never a failure, so that a good picture with a bad
// block is still read. Values as geometry/orientation.h takes them.
#pragma once
#include <cstdint>
#include <span>

// From a JPEG APP1 segment's contents.
int ExifBlockOrientation(std::span<const std::uint8_t> app1);
// From a PNG eXIf chunk's contents.
int ExifChunkOrientation(std::span<const std::uint8_t> exif);
