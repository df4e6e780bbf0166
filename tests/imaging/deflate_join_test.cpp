// Raw deflate streams walked and joined: the walk finds the final block's
// header and the end of its last code exactly where zlib's own inflate reports
// them (Z_BLOCK), for stored, fixed and dynamic blocks, one block or many, from
// libdeflate and from zlib; streams ended as by a sync flush, whatever bit
// their last code ends on, join with the next into one stream that zlib
// inflates to both inputs; truncated and malformed streams are refused.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#include "block_fixture.h"
#include "imaging/write/deflate_join.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Libdeflate(const Bytes& input, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  Bytes out(libdeflate_deflate_compress_bound(c, input.size()));
  out.resize(libdeflate_deflate_compress(c, input.data(), input.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// zlib's raw deflate of `input` in `pieces` calls, each but the last ended by
// a sync flush (an empty stored block inside the stream).
Bytes Zlib(const Bytes& input, int level, int strategy, int pieces = 1) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
  Bytes out(deflateBound(&z, input.size()) + 64 * pieces);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  for (int p = 0; p < pieces; ++p) {
    const std::size_t from = input.size() * p / pieces, to = input.size() * (p + 1) / pieces;
    z.next_in = const_cast<std::uint8_t*>(input.data() + from);
    z.avail_in = static_cast<uInt>(to - from);
    deflate(&z, p + 1 < pieces ? Z_SYNC_FLUSH : Z_FINISH);
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The ends as zlib's inflate reports them: with Z_BLOCK it stops after every
// block, and data_type then holds the bits left unused in the last byte it
// took (+64 once the final block is done).
DeflateEnds ZlibEnds(const Bytes& stream, std::size_t decoded) {
  Bytes out(decoded + 1);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<std::uint8_t*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  DeflateEnds ends;
  for (;;) {
    const int code = inflate(&z, Z_BLOCK);
    EXPECT_TRUE(code == Z_OK || code == Z_STREAM_END) << code;
    if (code != Z_OK && code != Z_STREAM_END) break;
    if (z.data_type & 128) {
      const std::size_t bit = 8 * z.total_in - (z.data_type & 7);
      if (z.data_type & 64) {
        ends.endBit = bit;
        break;
      }
      ends.finalBlockBit = bit;  // the next block's header, if it is the last
    }
  }
  ends.decodedBytes = z.total_out;
  inflateEnd(&z);
  return ends;
}

// Inflates `stream` as one raw deflate stream that must end at its last byte.
Bytes Inflate(const Bytes& stream, std::size_t expected) {
  Bytes out(expected + 16);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<std::uint8_t*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << "one complete stream";
  EXPECT_EQ(z.avail_in, 0u) << "nothing after its end";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

Bytes Random(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Up-filtered rows of a photographic-like block, as the PNG writer makes.
Bytes FilteredRows(int width, int height) {
  const std::vector<std::uint8_t> rgb = FixtureRgb(width, height);
  const std::size_t bytes = 3 * static_cast<std::size_t>(width);
  Bytes rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(2);
    for (std::size_t k = 0; k < bytes; ++k) {
      const std::size_t at = y * bytes + k;
      rows.push_back(static_cast<std::uint8_t>(rgb[at] - (y > 0 ? rgb[at - bytes] : 0)));
    }
  }
  return rows;
}

struct StreamCase {
  const char* name;
  Bytes input;
  Bytes stream;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

std::vector<StreamCase> StreamCases() {
  const Bytes photo = FilteredRows(700, 400);  // 840 KB: several blocks
  const Bytes zeros(1 << 20, 0);
  const Bytes noise = Random(200000, 7);  // incompressible: stored blocks
  const Bytes one = {42};
  std::vector<StreamCase> cases = {
      {"LibdeflateFastestPhoto", photo, {}}, {"LibdeflateDefaultPhoto", photo, {}},
      {"LibdeflateBestPhoto", photo, {}},    {"LibdeflateFastestZeros", zeros, {}},
      {"LibdeflateFastestNoise", noise, {}}, {"LibdeflateStoredOnly", noise, {}},
      {"LibdeflateOneByte", one, {}},        {"ZlibFixedCodes", photo, {}},
      {"ZlibSyncFlushesInside", photo, {}},  {"ZlibOneByte", one, {}},
  };
  cases[0].stream = Libdeflate(photo, 1);
  cases[1].stream = Libdeflate(photo, 6);
  cases[2].stream = Libdeflate(photo, 12);
  cases[3].stream = Libdeflate(zeros, 1);
  cases[4].stream = Libdeflate(noise, 1);
  cases[5].stream = Libdeflate(noise, 0);
  cases[6].stream = Libdeflate(one, 1);
  cases[7].stream = Zlib(photo, 6, Z_FIXED);
  cases[8].stream = Zlib(photo, 1, Z_DEFAULT_STRATEGY, 5);
  cases[9].stream = Zlib(one, 9, Z_DEFAULT_STRATEGY);
  return cases;
}

class DeflateWalkTest : public testing::TestWithParam<StreamCase> {};

TEST_P(DeflateWalkTest, FindsTheEndsZlibReports) {
  const StreamCase& c = GetParam();
  const std::optional<DeflateEnds> ends = WalkDeflate(c.stream);
  ASSERT_TRUE(ends.has_value());
  const DeflateEnds want = ZlibEnds(c.stream, c.input.size());
  EXPECT_EQ(ends->finalBlockBit, want.finalBlockBit);
  EXPECT_EQ(ends->endBit, want.endBit);
  EXPECT_EQ(ends->decodedBytes, c.input.size());
  EXPECT_EQ((ends->endBit + 7) / 8, c.stream.size()) << "the stream ends on its last code's byte";
}

TEST_P(DeflateWalkTest, RefusesEveryTruncation) {
  const StreamCase& c = GetParam();
  // Every shorter prefix loses part of the final end-of-block code at least.
  const std::size_t step = c.stream.size() / 300 + 1;
  for (std::size_t size = 0; size < c.stream.size(); size += step) {
    EXPECT_FALSE(WalkDeflate({c.stream.data(), size}).has_value()) << size << " bytes";
  }
  EXPECT_FALSE(WalkDeflate({c.stream.data(), c.stream.size() - 1}).has_value());
}

TEST_P(DeflateWalkTest, JoinsWithTheNextStreamIntoOne) {
  const StreamCase& c = GetParam();
  Bytes joined = c.stream;
  joined.resize(joined.size() + kSyncFlushSlack);
  const std::optional<DeflateEnds> ends = WalkDeflate(c.stream);
  ASSERT_TRUE(ends.has_value());
  joined.resize(EndWithSyncFlush(joined.data(), *ends));
  const Bytes next = FilteredRows(50, 3);
  const Bytes tail = Libdeflate(next, 1);
  joined.insert(joined.end(), tail.begin(), tail.end());
  Bytes want = c.input;
  want.insert(want.end(), next.begin(), next.end());
  EXPECT_TRUE(Inflate(joined, want.size()) == want);
}

INSTANTIATE_TEST_SUITE_P(Streams, DeflateWalkTest, testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The stored block's header goes right after the last code: on the same byte
// when three bits are left there, spilling into the next when fewer are.
TEST(DeflateJoinTest, EveryEndBitJoinsStreamsIntoOne) {
  std::set<std::size_t> offsets;
  Bytes joined, want;
  for (unsigned seed = 0; offsets.size() < 8 && seed < 1000; ++seed) {
    const Bytes input = FilteredRows(5 + seed % 17, 1 + seed % 3);
    Bytes stream = Libdeflate(input, 1 + seed % 12);
    const std::optional<DeflateEnds> ends = WalkDeflate(stream);
    ASSERT_TRUE(ends.has_value());
    if (!offsets.insert(ends->endBit % 8).second) continue;
    stream.resize(stream.size() + kSyncFlushSlack);
    stream.resize(EndWithSyncFlush(stream.data(), *ends));
    EXPECT_EQ(stream.size(), (ends->endBit + 3 + 7) / 8 + 4);
    joined.insert(joined.end(), stream.begin(), stream.end());
    want.insert(want.end(), input.begin(), input.end());
  }
  ASSERT_EQ(offsets.size(), 8u) << "streams ending on every bit of a byte";
  const Bytes last = {1, 2, 3};
  const Bytes tail = Libdeflate(last, 1);
  joined.insert(joined.end(), tail.begin(), tail.end());
  want.insert(want.end(), last.begin(), last.end());
  EXPECT_TRUE(Inflate(joined, want.size()) == want);
}

// Deflate's bits, written first bit lowest, for hand-made streams.
class Bits {
 public:
  Bits& Put(std::uint32_t value, int count) {
    for (int b = 0; b < count; ++b) Bit(value >> b & 1);
    return *this;
  }
  // A Huffman code, which the stream holds first bit highest.
  Bits& Code(std::uint32_t code, int length) {
    for (int b = length - 1; b >= 0; --b) Bit(code >> b & 1);
    return *this;
  }
  Bits& Raw(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) Put(b, 8);
    return *this;
  }
  std::vector<std::uint8_t> Done() const { return bytes_; }

 private:
  void Bit(std::uint32_t bit) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    bytes_.back() |= static_cast<std::uint8_t>(bit << (count_ % 8));
    ++count_;
  }
  std::vector<std::uint8_t> bytes_;
  std::size_t count_ = 0;
};

struct MalformedCase {
  const char* name;
  std::vector<std::uint8_t> stream;
};
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

// A dynamic block's header with 257 literal and length codes, one distance
// code and the lengths of the code length codes for 16, 17, 18, 0, 8, 7, ...
Bits DynamicHeader(std::vector<int> lengthLengths) {
  Bits bits;
  bits.Put(1, 1).Put(2, 2).Put(0, 5).Put(0, 5).Put(lengthLengths.size() - 4, 4);
  for (int length : lengthLengths) bits.Put(length, 3);
  return bits;
}

const MalformedCase kMalformedCases[] = {
    {"ReservedBlockType", Bits().Put(1, 1).Put(3, 2).Done()},
    {"StoredLengthsDisagree", Bits().Put(1, 1).Put(0, 2).Put(0, 5).Raw({0, 0, 0, 0}).Done()},
    {"StoredPastTheEnd", Bits().Put(1, 1).Put(0, 2).Put(0, 5).Raw({5, 0, 0xFA, 0xFF, 1}).Done()},
    // Fixed codes: length 3 (symbol 257, code 0000001), distance 1 (code
    // 00000), with nothing decoded before it.
    {"DistanceBeforeTheFirstByte",
     Bits().Put(1, 1).Put(1, 2).Code(1, 7).Code(0, 5).Code(0, 7).Done()},
    {"MoreLiteralCodesThanDeflateHas", Bits().Put(1, 1).Put(2, 2).Put(30, 5).Put(0, 5).Done()},
    {"CodeLengthCodeOversubscribed", DynamicHeader({1, 1, 1, 1}).Put(0, 8).Done()},
    // Code length symbols 0 (code 0) and 16 (code 1): a repeat of nothing.
    {"RepeatBeforeAnyLength", DynamicHeader({1, 0, 0, 1}).Code(1, 1).Put(0, 2).Done()},
    // Symbols 0 (code 0) and 18 (code 1): 138 + 120 zero lengths, so the end
    // of block has no code.
    {"NoEndOfBlockCode",
     DynamicHeader({0, 0, 1, 1}).Code(1, 1).Put(127, 7).Code(1, 1).Put(109, 7).Done()},
    // Code length symbols 18 (code 0), 0 (10) and 1 (11): 256 zero lengths,
    // then 1 for the end of block and 0 for the distance. The one literal code
    // is 0, so a 1 begins none.
    {"BitsThatBeginNoCode", DynamicHeader({0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2})
                                .Code(0, 1)
                                .Put(127, 7)
                                .Code(0, 1)
                                .Put(107, 7)
                                .Code(3, 2)
                                .Code(2, 2)
                                .Code(1, 1)
                                .Put(0, 15)
                                .Done()},
};

class DeflateMalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(DeflateMalformedTest, IsRefusedAsZlibRefusesIt) {
  const MalformedCase& c = GetParam();
  EXPECT_FALSE(WalkDeflate(c.stream).has_value());
  Bytes out(1024);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<std::uint8_t*>(c.stream.data());
  z.avail_in = static_cast<uInt>(c.stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_NE(inflate(&z, Z_FINISH), Z_STREAM_END) << "zlib takes it";
  inflateEnd(&z);
}

INSTANTIATE_TEST_SUITE_P(Streams, DeflateMalformedTest, testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
