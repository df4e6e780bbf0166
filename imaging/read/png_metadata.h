// What a PNG's chunks before its image data say beyond its pixels: the
// orientation of its eXIf chunk and the RGB profile of its iCCP chunk, the
// latter only where the reader passes the stored values through unchanged.
// Looked at in the stream's first bytes, before any are read; chunks after
// the image data, or beyond the first megabyte, are not looked for.
#pragma once
#include <cstdint>
#include <vector>

class ByteStream;

struct PngMetadata {
  int orientation = 1;
  std::vector<std::uint8_t> iccProfile;
};

// For a stream whose first chunk is a sound header. Damaged chunks are passed
// over; nothing here fails.
PngMetadata PeekPngMetadata(ByteStream& stream);
