/*
 * Walks the chunks after the signature with Peek alone, so the stream's bytes are still there for
 * the decoder to read. The walk stops at IDAT, IEND, the size limit or a short peek, and what was
 * found by then still counts.
 */
#include "png_metadata.h"

#include <cstring>
#include <span>

#include <zlib.h>

#include "byte_stream.h"
#include "exif_orientation.h"
#include "icc_profile.h"
#include "imaging/big_endian.h"

namespace {

constexpr std::size_t kLookedAt = 1u << 20;
constexpr std::size_t kFirstChunk = 8;
// sRGB's own gamma as gAMA stores it: the reader converts none then.
constexpr std::uint32_t kSrgbGamma = 45455;

}  // namespace

PngMetadata PeekPngMetadata(ByteStream& stream) {
  PngMetadata found;
  std::vector<std::uint8_t> iccp;
  bool converted = false;
  std::size_t at = kFirstChunk;
  for (;;) {
    std::span<const std::uint8_t> bytes = stream.Peek(at + 8);
    if (bytes.size() < at + 8) break;
    const std::uint32_t length = LoadBigEndian32(bytes.data() + at);
    const char* type = reinterpret_cast<const char*>(bytes.data() + at + 4);
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    // Length is tested alone first, so the sum cannot wrap even where size_t has 32 bits; 12 is
    // length, type and CRC.
    if (length > kLookedAt || at + 12 + length > kLookedAt) break;
    bytes = stream.Peek(at + 12 + length);
    if (bytes.size() < at + 12 + length) break;
    const std::uint8_t* chunk = bytes.data() + at + 4;  // type and contents
    const std::span<const std::uint8_t> contents(chunk + 4, length);
    if (crc32_z(0, chunk, length + 4) == LoadBigEndian32(chunk + 4 + length)) {
      if (std::memcmp(chunk, "IHDR", 4) == 0 && length >= 13) {
        // Colour types 2 (RGB) and 3 (palette) hold no alpha.
        converted |= contents[9] != 2 && contents[9] != 3;
      } else if (std::memcmp(chunk, "tRNS", 4) == 0) {
        converted = true;  // laid over white
      } else if (std::memcmp(chunk, "gAMA", 4) == 0 && length == 4) {
        converted |= LoadBigEndian32(contents.data()) != kSrgbGamma;
      } else if (std::memcmp(chunk, "eXIf", 4) == 0) {
        found.orientation = ExifChunkOrientation(contents);
      } else if (std::memcmp(chunk, "iCCP", 4) == 0) {
        iccp.assign(contents.begin(), contents.end());
      }
    }
    // A 13-byte IHDR at 8 puts the next chunk at 8 + 12 + 13 = 33.
    at += 12 + length;
  }
  // Decided only after the walk, since a tRNS or gAMA chunk may come after the iCCP one.
  if (!converted && !iccp.empty()) found.iccProfile = IccpChunkProfile(iccp);
  return found;
}
