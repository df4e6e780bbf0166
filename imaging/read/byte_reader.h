// Reads stored data front to back; running past the end is "Stream read error".
#pragma once
#include <cstdint>
#include <cstring>
#include <span>

#include "imaging/exception.h"

// Walks a borrowed span, which must outlive the reader; Byte and Int32 both go through Take, so
// one bounds check covers them all.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::span<const std::uint8_t> Take(std::size_t count) {
    // Comparing with what is left, rather than adding to pos_, keeps a huge count from wrapping
    // round.
    if (count > bytes_.size() - pos_) throw EReadError("Stream read error");
    const auto taken = bytes_.subspan(pos_, count);
    pos_ += count;
    return taken;
  }
  std::uint8_t Byte() { return Take(1)[0]; }
  std::int32_t Int32() {  // little-endian
    const auto b = Take(4);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | b[1] << 8 | b[2] << 16 |
                                     static_cast<std::uint32_t>(b[3]) << 24);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};
