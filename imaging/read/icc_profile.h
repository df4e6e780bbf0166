// Embedded ICC colour profiles as a picture file holds them, for carrying into
// the blocks made from its pixels. Only RGB profiles are carried: a block is
// RGB, and a profile of another colour space (grey, CMYK) would describe
// values the block does not hold. Knows nothing of any file format's reader.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

// Whether the bytes are an ICC profile of the RGB colour space whose header
// is consistent, as a colour-managed reader takes it: the size its first four
// bytes declare (big-endian) is the profile's length, and its signature
// "acsp" is in place.
bool IsRgbIccProfile(std::span<const std::uint8_t> profile);

// The profile of a PNG iCCP chunk's contents (a name, a zero byte, the
// compression method 0, then the zlib stream), or empty when the chunk is
// damaged or the profile is not RGB.
std::vector<std::uint8_t> IccpChunkProfile(std::span<const std::uint8_t> chunk);
