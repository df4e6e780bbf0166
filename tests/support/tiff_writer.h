// TIFFs made in the test: any layout written by libtiff itself (TiffToWrite),
// and files put together by hand (HandTiff) for what libtiff will not write:
// a huge picture whose tiles all share one compressed tile's bytes, offsets
// past the end, a directory chain that loops, tags out of range.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

// Builds TIFF files in memory for tests in two ways. A TiffToWrite goes to WriteTiff, which hands
// each page to WriteTiffPage, lets libtiff write a temporary file and returns that file's bytes. A
// HandTiff goes to MakeHandTiff, which skips libtiff's writer and lays out header, compressed
// chunk, arrays and directory itself, so fields that contradict each other still reach the file.
// In both, pixel values come from a callback asked by coordinates, and `sample` has no default, so
// a caller must set it before writing.
struct TiffToWrite {
  int width = 16, height = 16;
  int bits = 8, samples = 3;
  std::uint16_t photometric = PHOTOMETRIC_RGB;
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint16_t extra = EXTRASAMPLE_UNSPECIFIED;  // of a sample past the colours
  bool separate = false;
  bool bigTiff = false;
  int tileWidth = 0, tileHeight = 0;  // 0: strips
  int rowsPerStrip = 7;
  int orientation = 0;            // 0: no tag
  std::vector<std::uint8_t> icc;  // empty: no profile
  // Sample s of pixel (x, y): its value in `bits` bits.
  std::function<unsigned(int x, int y, int s)> sample;
  std::vector<std::uint16_t> colormap;  // red, green, blue entries one after the other
};

// Writes one page into the open file; several calls make a multi-page file.
inline void WriteTiffPage(TIFF* tif, const TiffToWrite& p) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, p.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  // Photometrics other than RGB and YCbCr count as one colour here. The samples beyond the colours
  // are declared as extra samples of the same kind: RGB with 4 samples gives one entry.
  const int colours =
      p.photometric == PHOTOMETRIC_RGB || p.photometric == PHOTOMETRIC_YCBCR ? 3 : 1;
  if (p.samples > colours) {
    std::vector<std::uint16_t> extra(static_cast<std::size_t>(p.samples - colours), p.extra);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(extra.size()), extra.data());
  }
  if (!p.colormap.empty()) {
    // libtiff reads 1 << bits entries from each of the three pointers, so an 8-bit palette needs
    // 768 values, with green starting at 256 and blue at 512.
    const std::size_t n = p.colormap.size() / 3;
    TIFFSetField(tif, TIFFTAG_COLORMAP, p.colormap.data(), p.colormap.data() + n,
                 p.colormap.data() + 2 * n);
  }
  if (p.orientation != 0) TIFFSetField(tif, TIFFTAG_ORIENTATION, p.orientation);
  if (!p.icc.empty()) {
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(p.icc.size()), p.icc.data());
  }
  // libtiff knows these two tags only once the JPEG codec is chosen, so they must come after the
  // compression tag. With the RGB colour mode, `sample` gives RGB even for a YCbCr file, and the
  // codec converts.
  if (p.compression == COMPRESSION_JPEG) {
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
    if (p.photometric == PHOTOMETRIC_YCBCR)
      TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  // From here a strip is handled as a chunk as wide as the picture, so one loop serves both
  // layouts.
  const bool tiled = p.tileWidth > 0;
  const int cw = tiled ? p.tileWidth : p.width;
  const int ch = tiled ? p.tileHeight : p.rowsPerStrip;
  if (tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, p.tileWidth);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, p.tileHeight);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip);
  }
  // Separate planes are written one after the other with one sample a pixel; otherwise a single
  // pass holds the samples interleaved.
  const int planes = p.separate ? p.samples : 1;
  const int perPixel = p.separate ? 1 : p.samples;
  // Rows start on a whole byte, so the bits are rounded up: 10 pixels of one 1-bit sample give (10
  // + 7) / 8 = 2 bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(cw) * perPixel * p.bits + 7) / 8;
  for (int plane = 0; plane < planes; ++plane) {
    for (int y0 = 0; y0 < p.height; y0 += ch) {
      for (int x0 = 0; x0 < p.width; x0 += cw) {
        // A tile keeps its full height past the picture's edge, but the last strip is cut short:
        // 16 rows at 7 a strip make strips of 7, 7 and 2.
        const int rows = tiled ? ch : std::min(ch, p.height - y0);
        std::vector<std::uint8_t> bytes(rowBytes * rows, 0);
        for (int y = 0; y < rows; ++y) {
          for (int x = 0; x < cw; ++x) {
            for (int k = 0; k < perPixel; ++k) {
              const int s = p.separate ? plane : k;
              // Tiles may reach over the right and bottom edges. The padding there is zero, and
              // `sample` is not called for it, so it sees coordinates within the picture only.
              const bool inside = x0 + x < p.width && y0 + y < p.height;
              const unsigned v = inside ? p.sample(x0 + x, y0 + y, s) : 0;
              const std::size_t index = static_cast<std::size_t>(x) * perPixel + k;
              std::uint8_t* row = bytes.data() + y * rowBytes;
              if (p.bits == 16) {
                // libtiff takes 16-bit samples in the machine's own byte order, so the value is
                // copied as it stands.
                const auto v16 = static_cast<std::uint16_t>(v);
                std::memcpy(row + 2 * index, &v16, 2);
              } else if (p.bits == 8) {
                row[index] = static_cast<std::uint8_t>(v);
              } else {
                // Smaller samples are packed from the high bit down: at 4 bits, index 0 is shifted
                // by 4 and index 1 by 0 within the same byte. This needs a depth that divides 8
                // and a value that fits in it, since the bits are ORed in.
                const std::size_t bit = index * p.bits;
                row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - p.bits - bit % 8));
              }
            }
          }
        }
        const auto size = static_cast<tmsize_t>(bytes.size());
        const tmsize_t wrote =
            tiled ? TIFFWriteEncodedTile(
                        tif, TIFFComputeTile(tif, x0, y0, 0, static_cast<std::uint16_t>(plane)),
                        bytes.data(), size)
                  : TIFFWriteEncodedStrip(
                        tif, TIFFComputeStrip(tif, y0, static_cast<std::uint16_t>(plane)),
                        bytes.data(), size);
        if (wrote < 0) throw std::runtime_error("libtiff would not write the fixture");
        if (tiled) continue;
        break;  // a strip is the picture's whole width
      }
    }
  }
  // Ends the page and leaves libtiff with a fresh directory, so the next call must set its tags
  // anew.
  TIFFWriteDirectory(tif);
}

// The pages written by libtiff, read back as the file's bytes.
inline std::vector<std::uint8_t> WriteTiff(const std::vector<TiffToWrite>& pages) {
  char path[] = "/tmp/swivlet-tiff-XXXXXX";
  // mkstemp replaces the X's in `path` and creates the file; the descriptor is closed because
  // libtiff opens the file again by name.
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("no temporary file");
  close(fd);
  // The first page decides between classic and BigTIFF for the whole file, so `pages` must not be
  // empty.
  TIFF* tif = TIFFOpen(path, pages.front().bigTiff ? "w8" : "w");
  if (tif == nullptr) throw std::runtime_error("libtiff would not open the fixture");
  for (const TiffToWrite& page : pages) WriteTiffPage(tif, page);
  // Closing flushes what libtiff still holds, so it has to come before the file is read back.
  TIFFClose(tif);
  std::vector<std::uint8_t> bytes;
  if (std::FILE* f = std::fopen(path, "rb")) {
    std::uint8_t chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
      bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  std::remove(path);
  return bytes;
}

inline std::vector<std::uint8_t> WriteTiff(const TiffToWrite& page) {
  return WriteTiff(std::vector<TiffToWrite>{page});
}

// A classic little-endian 8-bit RGB TIFF put together by hand: every tile (or
// strip) is the same Deflate-compressed chunk of `texture`, stored once, unless
// `offset`/`count` say otherwise for chunk k.
struct HandTiff {
  std::uint32_t width = 256, height = 256;
  bool tiled = true;
  std::uint32_t chunkWidth = 256, chunkHeight = 256;  // a strip's width is ignored
  std::uint16_t compression = COMPRESSION_ADOBE_DEFLATE;
  std::uint32_t chunks = 0;         // entries in the offsets; 0: as many as there are
  std::uint32_t nextDirectory = 0;  // the next page's offset (8: this one again)
  // The cast wraps the sum at 256: x = 100, y = 50, c = 1 gives 200 + 100 = 300, stored as 44.
  std::function<std::uint8_t(int x, int y, int c)> texture = [](int x, int y, int c) {
    return static_cast<std::uint8_t>(x * (c + 1) + y * (3 - c));
  };
  std::function<std::uint32_t(std::uint32_t k, std::uint32_t at)> offset;   // default: at
  std::function<std::uint32_t(std::uint32_t k, std::uint32_t size)> count;  // default: size
};

// The parts follow in a fixed order: 8 header bytes, the chunk, the bit depths, the offsets, the
// counts and last the directory. Each part's position is noted as it is appended, for the
// directory to point at.
inline std::vector<std::uint8_t> MakeHandTiff(const HandTiff& t) {
  const std::uint32_t cw = t.tiled ? t.chunkWidth : t.width, ch = t.chunkHeight;
  std::uint64_t across = 1, down = 1;
  // A chunk size of zero would divide by zero, so it counts as one chunk. Otherwise the counts
  // round up: 300 pixels in tiles of 256 make (300 + 255) / 256 = 2.
  if (cw > 0 && ch > 0) {
    across = (t.width + cw - 1) / cw;
    down = (t.height + ch - 1) / ch;
  }
  const auto n = t.chunks != 0 ? t.chunks : static_cast<std::uint32_t>(across * down);
  // A chunk too large to make stands for one that is never decoded.
  const std::uint64_t pixels = std::uint64_t{std::max(cw, 1u)} * ch;
  std::vector<std::uint8_t> raw(pixels <= 4'000'000 ? pixels * 3 : 3072);
  for (std::size_t k = 0; k < raw.size(); ++k) {
    const std::size_t pixel = k / 3;
    raw[k] = t.texture(static_cast<int>(pixel % std::max(cw, 1u)),
                       static_cast<int>(pixel / std::max(cw, 1u)), static_cast<int>(k % 3));
  }
  uLongf packedSize = compressBound(raw.size());
  std::vector<std::uint8_t> packed(packedSize);
  // packedSize goes in as the room available and comes back as the length used, hence the resize
  // after it.
  compress2(packed.data(), &packedSize, raw.data(), raw.size(), 6);
  packed.resize(packedSize);

  std::vector<std::uint8_t> file;
  file.reserve(8 + packed.size() + 8 * std::size_t{n} + 1024);
  file.resize(8);
  // These index into `file` afresh at each call, so they stay valid when the vector grows and
  // moves.
  const auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&file[at], &v, 2); };
  const auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
  const auto append32 = [&](std::uint32_t v) {
    file.resize(file.size() + 4);
    put32(file.size() - 4, v);
  };
  file[0] = file[1] = 'I';
  put16(2, 42);
  const auto chunkAt = static_cast<std::uint32_t>(file.size());
  file.insert(file.end(), packed.begin(), packed.end());
  // Three 16-bit depths take 6 bytes, more than the 4 an entry can hold, so they lie outside the
  // directory.
  const auto bitsAt = static_cast<std::uint32_t>(file.size());
  for (int c = 0; c < 3; ++c) file.push_back(8), file.push_back(0);
  const auto offsetsAt = static_cast<std::uint32_t>(file.size());
  for (std::uint32_t k = 0; k < n; ++k) append32(t.offset ? t.offset(k, chunkAt) : chunkAt);
  const auto countsAt = static_cast<std::uint32_t>(file.size());
  const auto size = static_cast<std::uint32_t>(packed.size());
  for (std::uint32_t k = 0; k < n; ++k) append32(t.count ? t.count(k, size) : size);
  // TIFF wants a directory to begin at an even offset, and the packed chunk may have an odd
  // length.
  if (file.size() % 2) file.push_back(0);

  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  // TIFF wants entries in ascending tag order, which is why the strip and tile tags are pushed in
  // separate places around 277 and 284.
  std::vector<Entry> entries{{256, 4, 1, t.width},
                             {257, 4, 1, t.height},
                             {258, 3, 3, bitsAt},
                             {259, 3, 1, t.compression},
                             {262, 3, 1, 2}};
  if (!t.tiled) {
    // One 32-bit value fits in the entry itself; with more, the entry holds the position of the
    // array.
    entries.push_back({273, 4, n, n == 1 ? chunkAt : offsetsAt});
    entries.push_back({277, 3, 1, 3});
    entries.push_back({278, 4, 1, ch});
    entries.push_back({279, 4, n, n == 1 ? size : countsAt});
  } else {
    entries.push_back({277, 3, 1, 3});
  }
  entries.push_back({284, 3, 1, 1});
  if (t.tiled) {
    entries.push_back({322, 4, 1, cw});
    entries.push_back({323, 4, 1, ch});
    entries.push_back({324, 4, n, n == 1 ? chunkAt : offsetsAt});
    entries.push_back({325, 4, n, n == 1 ? size : countsAt});
  }
  const auto directoryAt = static_cast<std::uint32_t>(file.size());
  put32(4, directoryAt);
  // An entry count of 2 bytes, 12 bytes an entry and a 4-byte link to the next directory: the 11
  // entries of a tiled file take 138 bytes. The new bytes are zero, so unused halves of value
  // fields stay zero.
  file.resize(file.size() + 2 + 12 * entries.size() + 4);
  put16(directoryAt, static_cast<std::uint16_t>(entries.size()));
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const std::size_t at = directoryAt + 2 + 12 * k;
    put16(at, entries[k].tag);
    put16(at + 2, entries[k].type);
    put32(at + 4, entries[k].count);
    // A lone 16-bit value sits in the first two bytes of the 4-byte field. The three bit depths
    // also have type 3 but go the other way, as an offset.
    if (entries[k].type == 3 && entries[k].count == 1) {
      put16(at + 8, static_cast<std::uint16_t>(entries[k].value));
    } else {
      put32(at + 8, entries[k].value);
    }
  }
  // 8 can serve as the mark for a loop because the chunk starts there, never a directory; 0 ends
  // the chain.
  put32(directoryAt + 2 + 12 * entries.size(),
        t.nextDirectory == 8 ? directoryAt : t.nextDirectory);
  return file;
}
