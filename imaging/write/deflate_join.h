// Raw deflate streams compressed one by one, joined into one stream. A
// whole-buffer compressor (libdeflate) ends every stream with a final block
// padded to a byte, and says neither where that block begins nor in which bit
// its end-of-block code ends; both are found here by walking the stream's
// blocks and symbols, decoding codes but writing no output. Depends on the C++
// standard library only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Bit positions count from the first byte's lowest bit, as deflate packs them.
struct DeflateEnds {
  std::size_t finalBlockBit = 0;  // the final block's first header bit (BFINAL)
  std::size_t endBit = 0;         // just past the final block's end-of-block code
  std::size_t decodedBytes = 0;   // what the whole stream decodes to
};

// The ends of a complete raw deflate stream, or nullopt unless `stream` holds
// well-formed blocks up to a final one that ends within it (a code that no
// lengths give, a distance reaching before the stream's first byte, a read
// past the last byte: all nullopt). Bytes after the final block are not read.
std::optional<DeflateEnds> WalkDeflate(std::span<const std::uint8_t> stream);

// The bytes EndWithSyncFlush may write past the stream's last byte.
constexpr std::size_t kSyncFlushSlack = 5;

// Turns the complete stream at `stream`, whose ends are `ends`, into the
// opening of a longer one: the final block's BFINAL bit cleared, and after
// its end-of-block code an empty stored block (three zero bits, zeros to the
// byte, then 00 00 FF FF, as zlib's sync flush ends), so that the next
// stream's first block starts on the byte after. `stream` has room for
// kSyncFlushSlack bytes past (ends.endBit + 7) / 8; returns the new length.
std::size_t EndWithSyncFlush(std::uint8_t* stream, const DeflateEnds& ends);
