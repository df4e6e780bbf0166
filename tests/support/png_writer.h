// Grey 8-bit PNGs written in the test with zlib, for what the tool's own
// writer does not make: interlaced pictures, and pictures whose header
// declares more rows than their data holds (the file then ends after the
// rows that are there, as a huge picture cut short would).
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

struct PngToWrite {
  std::uint32_t width = 16;
  std::uint32_t height = 16;
  bool interlaced = false;
  // Rows of data written, when fewer than height (0 for an interlaced one): the file
  // ends after them, without its end chunk.
  std::uint32_t rowsWithData = 0xFFFFFFFF;
  std::function<std::uint8_t(std::uint32_t x, std::uint32_t y)> sample =
      [](std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>(x * 7 + y * 3); };
};

namespace png_writer_detail {

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 3; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

inline void PutChunk(std::vector<std::uint8_t>& out, const char* type,
                     const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, static_cast<std::uint32_t>(crc32_z(0, out.data() + start, out.size() - start)));
}

}  // namespace png_writer_detail

inline std::vector<std::uint8_t> WritePng(const PngToWrite& p) {
  using namespace png_writer_detail;
  std::vector<std::uint8_t> header;
  Put32(header, p.width);
  Put32(header, p.height);
  for (const std::uint8_t b : {8, 0, 0, 0, p.interlaced ? 1 : 0}) header.push_back(b);

  z_stream z{};
  if (deflateInit(&z, 6) != Z_OK) throw std::runtime_error("deflateInit");
  std::vector<std::uint8_t> packed;
  std::vector<std::uint8_t> piece(1 << 16);
  const auto feed = [&](std::vector<std::uint8_t>& row, int flush) {
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    do {
      z.next_out = piece.data();
      z.avail_out = static_cast<uInt>(piece.size());
      deflate(&z, flush);
      packed.insert(packed.end(), piece.data(), z.next_out);
    } while (z.avail_out == 0);
  };
  // Adam7's passes, or one pass of every pixel.
  struct Pass {
    std::uint32_t x0, y0, dx, dy;
  };
  const std::vector<Pass> passes =
      p.interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                   : std::vector<Pass>{{0, 0, 1, 1}};
  const std::uint32_t rows = std::min(p.height, p.rowsWithData);
  std::vector<std::uint8_t> row;
  for (const Pass& pass : passes) {
    if (pass.x0 >= p.width) continue;
    for (std::uint32_t y = pass.y0; y < rows; y += pass.dy) {
      row.assign(1, 0);  // no filter
      for (std::uint32_t x = pass.x0; x < p.width; x += pass.dx) row.push_back(p.sample(x, y));
      feed(row, Z_NO_FLUSH);
    }
  }
  row.clear();
  feed(row, rows == p.height ? Z_FINISH : Z_SYNC_FLUSH);
  deflateEnd(&z);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  if (rows == p.height) PutChunk(png, "IEND", {});
  return png;
}
