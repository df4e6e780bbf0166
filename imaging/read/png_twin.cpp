#include "png_twin.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <png.h>
#include <zlib.h>

#include "imaging/big_endian.h"
#include "imaging/exception.h"

namespace {

constexpr std::size_t kHeaderEnd = 8 + 8 + 13 + 4;  // signature and IHDR chunk
constexpr std::size_t kChunkData = 1 << 20;         // IDAT chunks of the twin

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
  char message[128] = "";
};

void ReadData(png_structp png, png_bytep to, png_size_t count) {
  auto& source = *static_cast<Source*>(png_get_io_ptr(png));
  if (count > source.bytes.size() - source.pos) png_error(png, "Read Error");
  std::memcpy(to, source.bytes.data() + source.pos, count);
  source.pos += count;
}

void Error(png_structp png, png_const_charp message) {
  auto& source = *static_cast<Source*>(png_get_error_ptr(png));
  std::snprintf(source.message, sizeof source.message, "%s", message);
  png_longjmp(png, 1);
}

void Warning(png_structp, png_const_charp) {}

// The sizes of the de-interlaced rows; every call into libpng stays in these
// two functions, whose frames hold nothing to destroy when it jumps back.
bool ReadLayout(png_structp png, png_infop info, png_uint_32& height, png_size_t& rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  height = png_get_image_height(png, info);
  rowBytes = png_get_rowbytes(png, info);
  return true;
}

bool ReadImage(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[4];
  StoreBigEndian32(bytes, value);
  out.insert(out.end(), bytes, bytes + 4);
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data,
              std::size_t size) {
  PutBigEndian(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  PutBigEndian(out, static_cast<std::uint32_t>(crc32_z(0, out.data() + start, 4 + size)));
}

// Rows behind a filter byte each (0: none), as the image data holds them.
std::vector<std::uint8_t> FilteredRows(std::span<const std::uint8_t> png) {
  Source source{png};
  png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, Error, Warning);
  png_infop info = read ? png_create_info_struct(read) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&read, nullptr, nullptr);
    throw Exception("out of memory");
  }
  png_set_read_fn(read, &source, ReadData);
  png_uint_32 height = 0;
  png_size_t rowBytes = 0;
  std::vector<std::uint8_t> rows;
  std::vector<png_bytep> pointers;
  bool readOk = ReadLayout(read, info, height, rowBytes);
  if (readOk) {
    rows.assign(static_cast<std::size_t>(height) * (rowBytes + 1), 0);
    pointers.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) pointers[y] = rows.data() + y * (rowBytes + 1) + 1;
    readOk = ReadImage(read, pointers.data());
  }
  png_destroy_read_struct(&read, &info, nullptr);
  if (!readOk)
    throw Exception(std::string("corrupt or truncated PNG data (") + source.message + ")");
  return rows;
}

// Throws when the image data cannot hold an interlaced picture's rows.
void CheckInterlacedDataHolds(std::span<const std::uint8_t> png);

}  // namespace

bool PngInterlaced(std::span<const std::uint8_t> firstBytes) {
  return firstBytes.size() >= kHeaderEnd && std::memcmp(firstBytes.data() + 12, "IHDR", 4) == 0 &&
         firstBytes[28] == 1;
}

std::vector<std::uint8_t> NonInterlacedTwin(std::span<const std::uint8_t> png) {
  CheckInterlacedDataHolds(png);
  const std::vector<std::uint8_t> rows = FilteredRows(png);
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 1) !=
      Z_OK) {
    throw Exception("out of memory");
  }

  std::vector<std::uint8_t> twin(png.begin(), png.begin() + 8);
  bool wroteData = false;
  for (std::size_t pos = 8; pos + 12 <= png.size();) {
    const std::size_t length = LoadBigEndian32(&png[pos]);
    if (length > png.size() - pos - 12) break;  // the reader has its own word for it
    const std::uint8_t* type = &png[pos + 4];
    const std::uint8_t* data = &png[pos + 8];
    if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
      std::uint8_t header[13];
      std::memcpy(header, data, 13);
      header[12] = 0;  // not interlaced
      PutChunk(twin, "IHDR", header, 13);
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      for (std::size_t at = 0; !wroteData && at < packedSize; at += kChunkData) {
        PutChunk(twin, "IDAT", packed.data() + at,
                 std::min<std::size_t>(kChunkData, packedSize - at));
      }
      wroteData = true;
    } else {
      twin.insert(twin.end(), png.begin() + pos, png.begin() + pos + 12 + length);
    }
    pos += 12 + length;
    if (std::memcmp(type, "IEND", 4) == 0) break;
  }
  return twin;
}

namespace {

[[noreturn]] void Corrupt(const char* why) {
  throw Exception(std::string("corrupt or truncated PNG data (") + why + ")");
}

// Bits of one pixel; 0 for a colour type and sample depth that PNG does not
// have.
int BitsPerPixel(const std::uint8_t* header) {
  const int depth = header[8];
  int channels = 0;
  bool depthAllowed = depth == 8 || depth == 16;
  switch (header[9]) {
    case 0:
      channels = 1;
      depthAllowed = depthAllowed || depth == 1 || depth == 2 || depth == 4;
      break;
    case 2: channels = 3; break;
    case 3:
      channels = 1;
      depthAllowed = depth == 1 || depth == 2 || depth == 4 || depth == 8;
      break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return 0;
  }
  return depthAllowed ? channels * depth : 0;
}

// Bytes of one row's samples, without its filter byte; 0 for a colour type
// and sample depth that PNG does not have.
std::size_t RowBytes(const std::uint8_t* header) {
  const std::uint64_t width = LoadBigEndian32(header);
  return static_cast<std::size_t>((width * BitsPerPixel(header) + 7) / 8);
}

// Before the rows are allocated for libpng, the image data is inflated once,
// to nowhere, as far as the seven passes' rows need: a file cut short is
// refused at the cost of what it holds, not of what its header declares.
// Anything else is left for libpng to judge, in its words.
void CheckInterlacedDataHolds(std::span<const std::uint8_t> png) {
  if (png.size() < kHeaderEnd || std::memcmp(png.data() + 12, "IHDR", 4) != 0) return;
  const std::uint8_t* header = png.data() + 16;
  const std::uint32_t width = LoadBigEndian32(header), height = LoadBigEndian32(header + 4);
  const auto bits = static_cast<std::uint64_t>(BitsPerPixel(header));
  if (bits == 0) return;
  std::uint64_t need = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const std::uint64_t columns = PNG_PASS_COLS(std::uint64_t{width}, pass);
    const std::uint64_t rows = PNG_PASS_ROWS(std::uint64_t{height}, pass);
    if (columns > 0) need += rows * (1 + (columns * bits + 7) / 8);
  }
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw Exception("out of memory");
  std::uint8_t spill[1 << 16];
  std::uint64_t got = 0;
  int code = Z_OK;
  for (std::size_t pos = 8; code == Z_OK && got < need && pos + 12 <= png.size();) {
    const std::size_t length = LoadBigEndian32(&png[pos]);
    if (length > png.size() - pos - 12) break;
    if (std::memcmp(&png[pos + 4], "IDAT", 4) == 0) {
      z.next_in = const_cast<Bytef*>(&png[pos + 8]);
      z.avail_in = static_cast<uInt>(length);
      while (code == Z_OK && z.avail_in > 0 && got < need) {
        z.next_out = spill;
        z.avail_out = sizeof spill;
        code = inflate(&z, Z_NO_FLUSH);
        got += sizeof spill - z.avail_out;
      }
    }
    pos += 12 + length;
  }
  inflateEnd(&z);
  if (got < need && (code == Z_OK || code == Z_STREAM_END)) Corrupt("Not enough image data");
}

// The file's bytes as the caller hands them out, in reads of any size; a
// file that ends before a read is done is corrupt.
class ChunkReader {
 public:
  explicit ChunkReader(const NextBytes& next) : next_(next) {}

  void ReadExactly(std::uint8_t* to, std::size_t count) {
    for (std::size_t got = 0; got < count;) got += Some(to + got, count - got);
  }
  // The next bytes, at least one and at most `left` (and 64 KB).
  std::span<std::uint8_t> Piece(std::size_t left) {
    return {piece_, Some(piece_, std::min(left, sizeof piece_))};
  }

 private:
  std::size_t Some(std::uint8_t* to, std::size_t count) {
    const std::size_t got = next_(to, count);
    if (got == 0) Corrupt("Read Error");
    return got;
  }

  const NextBytes& next_;
  std::uint8_t piece_[1 << 16];
};

// A whole chunk other than image data, its head, data and CRC as they are.
// Memory follows the bytes that come, not the length the chunk claims.
std::vector<std::uint8_t> ReadChunk(ChunkReader& reader, const std::uint8_t* head,
                                    std::size_t length) {
  std::vector<std::uint8_t> chunk(head, head + 8);
  for (std::size_t left = length + 4; left > 0;) {
    const std::span<std::uint8_t> piece = reader.Piece(left);
    chunk.insert(chunk.end(), piece.begin(), piece.end());
    left -= piece.size();
  }
  return chunk;
}

// The file's header chunk, sound, into `header`.
void CopyHeader(const std::vector<std::uint8_t>& chunk, std::uint8_t* header) {
  const std::uint8_t* data = chunk.data() + 8;
  if (crc32_z(0, chunk.data() + 4, 17) != LoadBigEndian32(data + 13)) Corrupt("IHDR: CRC error");
  std::memcpy(header, data, 13);
  if (RowBytes(header) == 0) Corrupt("IHDR: invalid colour type or bit depth");
}

// The rows as the twin's image data and its end: stored, not compressed,
// since the twin is read once, at once.
void PutStoredRows(std::vector<std::uint8_t>& twin, std::span<const std::uint8_t> filtered) {
  // One image data chunk, the stream written in place.
  uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
  const std::size_t start = twin.size();
  twin.resize(start + 8 + packedSize);
  if (compress2(twin.data() + start + 8, &packedSize, filtered.data(),
                static_cast<uLong>(filtered.size()), 0) != Z_OK ||
      packedSize > 0x7FFFFFFF) {
    throw Exception("out of memory");
  }
  twin.resize(start + 8 + packedSize);
  StoreBigEndian32(twin.data() + start, static_cast<std::uint32_t>(packedSize));
  std::memcpy(twin.data() + start + 4, "IDAT", 4);
  PutBigEndian(twin,
               static_cast<std::uint32_t>(crc32_z(0, twin.data() + start + 4, 4 + packedSize)));
  PutChunk(twin, "IEND", nullptr, 0);
}

// Undoes a row's filter in place, from the row above it (`up`).
void UnfilterRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* up, std::size_t count,
                 std::size_t bpp) {
  const auto add = [row](std::size_t k, int v) { row[k] = static_cast<std::uint8_t>(row[k] + v); };
  switch (filter) {
    case 0: return;
    case 1:
      for (std::size_t k = bpp; k < count; ++k) add(k, row[k - bpp]);
      return;
    case 2:
      for (std::size_t k = 0; k < count; ++k) add(k, up[k]);
      return;
    case 3:
      for (std::size_t k = 0; k < count; ++k) add(k, ((k >= bpp ? row[k - bpp] : 0) + up[k]) / 2);
      return;
    case 4:
      for (std::size_t k = 0; k < count; ++k) {
        const int left = k >= bpp ? row[k - bpp] : 0, above = up[k];
        const int upLeft = k >= bpp ? up[k - bpp] : 0;
        const int p = left + above - upLeft;
        const int pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - upLeft);
        add(k, pa <= pb && pa <= pc ? left : pb <= pc ? above : upLeft);
      }
      return;
    default: Corrupt("bad adaptive filter value");
  }
}

}  // namespace

struct PngRowReader::State {
  explicit State(NextBytes n) : next(std::move(n)), reader(next) {}
  ~State() { inflateEnd(&z); }

  // More of the image data for z: the rest of the chunk being read, or the
  // next chunk's once this one's CRC is checked. Image data runs in
  // consecutive chunks; anything else before the rows are done is too little.
  void MoreInput() {
    while (left == 0) {
      if (inData) {
        std::uint8_t stored[4];
        reader.ReadExactly(stored, 4);
        if (crc != LoadBigEndian32(stored)) Corrupt("IDAT: CRC error");
        inData = false;
      }
      std::uint8_t head[8];
      reader.ReadExactly(head, 8);
      if (std::memcmp(head + 4, "IDAT", 4) != 0) Corrupt("Not enough image data");
      StartData(head);
    }
    const std::span<std::uint8_t> piece = reader.Piece(left);
    crc = crc32_z(crc, piece.data(), piece.size());
    left -= piece.size();
    z.next_in = piece.data();
    z.avail_in = static_cast<uInt>(piece.size());
  }
  void StartData(const std::uint8_t* head) {
    left = LoadBigEndian32(head);
    if (left > 0x7FFFFFFF) Corrupt("chunk too long");
    crc = crc32_z(0, head + 4, 4);
    inData = true;
  }
  // Inflates until `count` bytes are out at `to`, or, with `to` null, until
  // the stream's end (what comes out then is left, as libpng leaves it).
  void Inflate(std::uint8_t* to, std::size_t count) {
    std::uint8_t spill[1 << 12];
    for (;;) {
      if (to == nullptr) {
        z.next_out = spill;
        z.avail_out = sizeof spill;
      } else if (z.avail_out == 0) {
        if (count == 0) return;
        // zlib counts the output in 32 bits: a gigabyte at a time.
        z.next_out = to;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(count, std::size_t{1} << 30));
        to += z.avail_out;
        count -= z.avail_out;
      }
      if (ended) {
        if (to == nullptr) return;
        Corrupt("Not enough image data");
      }
      if (z.avail_in == 0) MoreInput();
      const int code = inflate(&z, Z_NO_FLUSH);
      if (code == Z_STREAM_END) {
        ended = true;
        if (to == nullptr) return;
        if (z.avail_out > 0 || count > 0) Corrupt("Not enough image data");
      } else if (code != Z_OK && code != Z_BUF_ERROR) {
        Corrupt(z.msg != nullptr && std::strcmp(z.msg, "incorrect data check") == 0
                    ? "IDAT: incorrect data check"
                    : "IDAT: invalid data");
      }
    }
  }

  NextBytes next;
  ChunkReader reader;
  z_stream z{};
  std::size_t left = 0;  // of the image data chunk being read
  uLong crc = 0;
  bool inData = false;
  bool ended = false;  // the stream's end is read
  FirstRows rows;
  std::vector<std::uint8_t> previous;  // the last row read, unfiltered
};

PngRowReader::PngRowReader(NextBytes next) : state_(std::make_unique<State>(std::move(next))) {
  State& s = *state_;
  if (inflateInit(&s.z) != Z_OK) throw Exception("out of memory");
  s.rows.chunks.resize(8);
  s.reader.ReadExactly(s.rows.chunks.data(), 8);
  bool headerSeen = false;
  for (;;) {
    std::uint8_t head[8];
    s.reader.ReadExactly(head, 8);
    const std::size_t length = LoadBigEndian32(head);
    if (length > 0x7FFFFFFF) Corrupt("chunk too long");
    if (std::memcmp(head + 4, "IDAT", 4) == 0) {
      if (!headerSeen) Corrupt("Missing IHDR before IDAT");
      s.StartData(head);
      break;
    }
    const std::vector<std::uint8_t> chunk = ReadChunk(s.reader, head, length);
    if (std::memcmp(head + 4, "IHDR", 4) == 0 && length == 13 && !headerSeen) {
      headerSeen = true;
      CopyHeader(chunk, s.rows.header);
      PutChunk(s.rows.chunks, "IHDR", s.rows.header, 13);
    } else if (std::memcmp(head + 4, "IEND", 4) == 0) {
      Corrupt("Not enough image data");
    } else {
      s.rows.chunks.insert(s.rows.chunks.end(), chunk.begin(), chunk.end());  // checked by libpng
    }
  }
  s.previous.assign(RowBytes(s.rows.header), 0);
}

PngRowReader::~PngRowReader() = default;

const FirstRows& PngRowReader::Rows() const { return state_->rows; }

void PngRowReader::Next(int count) {
  State& s = *state_;
  const std::size_t rowBytes = RowBytes(s.rows.header);
  std::vector<std::uint8_t>& filtered = s.rows.filtered;
  filtered.resize(static_cast<std::size_t>(count) * (rowBytes + 1));
  s.Inflate(filtered.data(), filtered.size());
  // Each row's filter undone from the row above it, across bands too.
  const std::size_t bpp = std::max(1, BitsPerPixel(s.rows.header) / 8);
  const std::uint8_t* previous = s.previous.data();
  for (std::size_t at = 0; at < filtered.size(); at += rowBytes + 1) {
    std::uint8_t* row = filtered.data() + at + 1;
    const std::uint8_t filter = row[-1];
    row[-1] = 0;
    UnfilterRow(filter, row, previous, rowBytes, bpp);
    previous = row;
  }
  if (count > 0) s.previous.assign(previous, previous + rowBytes);
}

void PngRowReader::Finish() {
  State& s = *state_;
  s.Inflate(nullptr, 0);
  // The rest of the chunk and its CRC.
  while (s.left > 0) {
    const std::span<std::uint8_t> piece = s.reader.Piece(s.left);
    s.crc = crc32_z(s.crc, piece.data(), piece.size());
    s.left -= piece.size();
  }
  std::uint8_t stored[4];
  s.reader.ReadExactly(stored, 4);
  if (s.crc != LoadBigEndian32(stored)) Corrupt("IDAT: CRC error");
}

std::vector<std::uint8_t> TileTwin(const FirstRows& first, int x0, int y0, int width, int height) {
  const std::size_t rowBytes = RowBytes(first.header);
  const auto bits = static_cast<std::size_t>(BitsPerPixel(first.header));
  std::uint8_t header[13];
  std::memcpy(header, first.header, 13);
  StoreBigEndian32(header, static_cast<std::uint32_t>(width));
  StoreBigEndian32(header + 4, static_cast<std::uint32_t>(height));
  const std::size_t from = static_cast<std::size_t>(x0) * bits / 8;
  const std::size_t count = RowBytes(header);
  // The twin's chunks: the signature, its own header, the file's others.
  std::vector<std::uint8_t> twin(first.chunks.begin(), first.chunks.begin() + 8);
  PutChunk(twin, "IHDR", header, 13);
  twin.insert(twin.end(), first.chunks.begin() + kHeaderEnd, first.chunks.end());
  const std::size_t bytes = static_cast<std::size_t>(height) * (count + 1);
  if (count == rowBytes &&
      static_cast<std::size_t>(y0 + height) * (rowBytes + 1) == first.filtered.size()) {
    // Every column down to the last row: the rows as they are.
    PutStoredRows(twin, {first.filtered.data() + first.filtered.size() - bytes, bytes});
    return twin;
  }
  std::vector<std::uint8_t> rows;
  rows.reserve(bytes);
  for (int y = y0; y < y0 + height; ++y) {
    const std::uint8_t* row = first.filtered.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
    rows.push_back(0);  // no filter: the rows are unfiltered
    rows.insert(rows.end(), row + 1 + from, row + 1 + from + count);
  }
  PutStoredRows(twin, rows);
  return twin;
}
