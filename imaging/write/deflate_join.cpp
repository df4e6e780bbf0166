#include "deflate_join.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr int kMaxCodeBits = 15;
// Codes this long or shorter are found in one look-up; longer ones, rare by
// the way Huffman codes are made, bit by bit.
constexpr int kFastBits = 10;

// Bits through a 64-bit buffer, first bit lowest, refilled a word at a time;
// zeros past the last byte.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes)
      : data_(bytes.data()), size_(bytes.size()) {}

  // At least 56 bits in the buffer afterwards: a length, a distance and their
  // extra bits (48 at most) need one refill. False once every buffered bit
  // lies past the last byte: no well-formed stream reads there.
  bool Refill() {
    if (next_ + 8 <= size_) {
      std::uint64_t word;
      std::memcpy(&word, data_ + next_, 8);
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
      buffer_ |= word << count_;
      next_ += static_cast<std::size_t>(63 - count_) >> 3;
      count_ |= 56;
      return true;
    }
    for (; count_ < 56; count_ += 8, ++next_) {
      if (next_ < size_) buffer_ |= std::uint64_t{data_[next_]} << count_;
    }
    return next_ < size_ + 8;
  }
  // The buffered bits (at least 56 after Refill).
  std::uint64_t Bits() const { return buffer_; }
  void Drop(int bits) {
    buffer_ >>= bits;
    count_ -= bits;
  }
  std::uint32_t Take(int bits) {
    const auto value = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << bits) - 1));
    Drop(bits);
    return value;
  }
  void ToByte() { Drop(count_ % 8); }
  // Skips whole bytes, with the buffer on a byte.
  void SkipBytes(std::size_t bytes) {
    const std::size_t buffered = static_cast<std::size_t>(count_) / 8;
    if (bytes < buffered) {
      Drop(static_cast<int>(8 * bytes));
      return;
    }
    next_ += bytes - buffered;
    buffer_ = 0;
    count_ = 0;
  }
  std::size_t Position() const { return 8 * next_ - static_cast<std::size_t>(count_); }
  // Whether a read has gone past the last byte: what it read was no data.
  bool Overran() const { return Position() > 8 * size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;      // the next byte to buffer
  std::uint64_t buffer_ = 0;  // bits not yet taken, lowest first
  int count_ = 0;             // how many
};

// A canonical Huffman code given by its code lengths, as deflate defines it.
class Code {
 public:
  // False when the lengths ask for more codes than the bits allow.
  bool Build(const std::uint8_t* lengths, int count) {
    counts_.fill(0);
    for (int s = 0; s < count; ++s) ++counts_[lengths[s]];
    counts_[0] = 0;
    int left = 1;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
      left = 2 * left - counts_[bits];
      if (left < 0) return false;
    }
    std::array<int, kMaxCodeBits + 2> offsets{};
    std::array<int, kMaxCodeBits + 1> next{};
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
      offsets[bits + 1] = offsets[bits] + counts_[bits];
      next[bits] = 2 * (next[bits - 1] + counts_[bits - 1]);
    }
    fast_.fill(0);
    for (int s = 0; s < count; ++s) {
      const int bits = lengths[s];
      if (bits == 0) continue;
      symbols_[offsets[bits]++] = static_cast<std::uint16_t>(s);
      const int code = next[bits]++;
      if (bits > kFastBits) continue;
      int reversed = 0;  // the stream holds a code's first bit lowest
      for (int b = 0; b < bits; ++b) reversed |= (code >> b & 1) << (bits - 1 - b);
      for (int k = reversed; k < (1 << kFastBits); k += 1 << bits) {
        fast_[k] = static_cast<std::uint16_t>(s << 4 | bits);
      }
    }
    return true;
  }

  // The next symbol, or -1 where the bits begin no code.
  // Needs kMaxCodeBits in the reader's buffer.
  int Decode(BitReader& in) const {
    const std::uint64_t bits = in.Bits();
    const std::uint16_t entry = fast_[bits & ((1u << kFastBits) - 1)];
    if (entry != 0) {
      in.Drop(entry & 15);
      return entry >> 4;
    }
    // Bit by bit through the lengths: at each length the codes of that length
    // are the `count` values from `first` on.
    int code = 0, first = 0, index = 0;
    for (int length = 1; length <= kMaxCodeBits; ++length) {
      code |= static_cast<int>(bits >> (length - 1) & 1);
      const int count = counts_[length];
      if (code - first < count) {
        in.Drop(length);
        return symbols_[index + code - first];
      }
      index += count;
      first = 2 * (first + count);
      code <<= 1;
    }
    return -1;
  }

 private:
  std::array<std::uint16_t, 1 << kFastBits> fast_;  // symbol << 4 | length; 0: not here
  std::array<int, kMaxCodeBits + 1> counts_;        // codes of each length
  std::array<std::uint16_t, 288> symbols_;          // by length, then by symbol
};

constexpr int kLengthSymbols = 29;  // 257 .. 285
constexpr std::uint16_t kLengthBase[kLengthSymbols] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[kLengthSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceSymbols = 30;
constexpr std::uint16_t kDistanceBase[kDistanceSymbols] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[kDistanceSymbols] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                           4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                           9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct Codes {
  Code literals;  // literals, the end of the block and lengths
  Code distances;
};

const Codes& FixedCodes() {
  static const Codes codes = [] {
    Codes fixed;
    std::array<std::uint8_t, 288> literals{};
    for (int s = 0; s < 288; ++s) literals[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    std::array<std::uint8_t, 32> distances;
    distances.fill(5);
    fixed.literals.Build(literals.data(), 288);
    fixed.distances.Build(distances.data(), 32);
    return fixed;
  }();
  return codes;
}

// Reads a dynamic block's code lengths and makes its codes; false if they are
// not well formed.
bool ReadDynamicCodes(BitReader& in, Codes& codes) {
  const int literals = static_cast<int>(in.Take(5)) + 257;
  const int distances = static_cast<int>(in.Take(5)) + 1;
  const int lengthCodes = static_cast<int>(in.Take(4)) + 4;
  if (literals > 286 || distances > 30) return false;
  static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                              11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, 19> lengthLengths{};
  for (int k = 0; k < lengthCodes; ++k) {
    in.Refill();
    lengthLengths[kOrder[k]] = static_cast<std::uint8_t>(in.Take(3));
  }
  Code lengthCode;
  if (!lengthCode.Build(lengthLengths.data(), 19)) return false;

  std::array<std::uint8_t, 286 + 30> lengths{};
  const int total = literals + distances;
  for (int k = 0; k < total;) {
    in.Refill();
    const int symbol = lengthCode.Decode(in);
    if (symbol < 0 || in.Overran()) return false;
    if (symbol < 16) {
      lengths[k++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    int times = 0;
    if (symbol == 16) {
      if (k == 0) return false;
      repeated = lengths[k - 1];
      times = 3 + static_cast<int>(in.Take(2));
    } else if (symbol == 17) {
      times = 3 + static_cast<int>(in.Take(3));
    } else {
      times = 11 + static_cast<int>(in.Take(7));
    }
    if (k + times > total) return false;
    while (times-- > 0) lengths[k++] = repeated;
  }
  if (lengths[256] == 0) return false;  // a block needs its end
  return codes.literals.Build(lengths.data(), literals) &&
         codes.distances.Build(lengths.data() + literals, distances);
}

// Walks one Huffman-coded block's symbols up to its end-of-block code,
// counting the bytes they stand for; false at anything not well formed.
bool WalkSymbols(BitReader& reader, const Codes& codes, std::size_t& total) {
  // Copies in registers for the loop, written back at the block's end.
  BitReader in = reader;
  std::size_t decoded = total;
  for (;;) {
    if (!in.Refill()) return false;
    const int symbol = codes.literals.Decode(in);
    if (symbol < 256) {
      if (symbol < 0) return false;
      ++decoded;
      continue;
    }
    if (symbol == 256) {
      reader = in;
      total = decoded;
      return true;
    }
    const int length = symbol - 257;
    if (length >= kLengthSymbols) return false;
    const std::size_t bytes = kLengthBase[length] + in.Take(kLengthExtra[length]);
    const int distance = codes.distances.Decode(in);
    if (distance < 0 || distance >= kDistanceSymbols) return false;
    const std::size_t back = kDistanceBase[distance] + in.Take(kDistanceExtra[distance]);
    if (back > decoded) return false;  // before the stream's first byte
    decoded += bytes;
  }
}

}  // namespace

std::optional<DeflateEnds> WalkDeflate(std::span<const std::uint8_t> stream) {
  BitReader in(stream);
  DeflateEnds ends;
  Codes dynamic;
  for (bool final = false; !final;) {
    in.Refill();
    ends.finalBlockBit = in.Position();
    final = in.Take(1) != 0;
    const std::uint32_t type = in.Take(2);
    if (type == 0) {
      in.ToByte();
      const std::uint32_t length = in.Take(16);
      if (in.Take(16) != (~length & 0xFFFF)) return std::nullopt;
      in.SkipBytes(length);
      ends.decodedBytes += length;
    } else if (type == 1) {
      if (!WalkSymbols(in, FixedCodes(), ends.decodedBytes)) return std::nullopt;
    } else if (type == 2) {
      if (!ReadDynamicCodes(in, dynamic) || !WalkSymbols(in, dynamic, ends.decodedBytes)) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
    if (in.Overran()) return std::nullopt;
  }
  ends.endBit = in.Position();
  return ends;
}

std::size_t EndWithSyncFlush(std::uint8_t* stream, const DeflateEnds& ends) {
  stream[ends.finalBlockBit / 8] &= static_cast<std::uint8_t>(~(1u << ends.finalBlockBit % 8));
  // The stored block's header is three zero bits right after the end code;
  // the padding behind them, up to the byte, is zeros too.
  if (ends.endBit % 8 != 0) {
    stream[ends.endBit / 8] &= static_cast<std::uint8_t>((1u << ends.endBit % 8) - 1);
  }
  const std::size_t stored = (ends.endBit + 3 + 7) / 8;
  for (std::size_t k = (ends.endBit + 7) / 8; k < stored; ++k) stream[k] = 0;
  static constexpr std::uint8_t kEmpty[4] = {0x00, 0x00, 0xFF, 0xFF};  // LEN 0, NLEN ~0
  std::memcpy(stream + stored, kEmpty, sizeof kEmpty);
  return stored + sizeof kEmpty;
}
