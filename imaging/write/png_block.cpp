#include "png_block.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "band_pipeline.h"
#include "imaging/big_endian.h"
#include "imaging/exception.h"

namespace {

// Chosen by measurement on straightened blocks of photographic pictures (the
// end-to-end benchmark's, N = 2000 and 4000), against zlib level 3 without
// filtering (0 % smaller, the former setting): level 1 with the Up filter
// gave files 35 % smaller with 25-35 % less compression time; Z_RLE with Up
// was 4 % larger and no faster on the larger block; Sub, Average and Paeth
// were larger or slower; levels 2 and 3 barely smaller and slower.
constexpr int kLevel = 1;
constexpr int kStrategy = Z_DEFAULT_STRATEGY;
constexpr std::uint8_t kUpFilter = 2;

// Each band's filtered data; large enough that the repeated dictionary and the
// zlib state per band cost little, small enough that a few bands per
// processor stay in the caches' neighbourhood.
constexpr std::size_t kBandBytes = 512 * 1024;
constexpr std::size_t kWindow = 32 * 1024;  // what deflate may refer back to

// One band's storage and its deflate state, reused band after band.
struct Slot {
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> filtered;           // the dictionary rows, then the band's
  std::vector<std::uint8_t> previous, current;  // RGB rows for the Up filter
  std::vector<std::uint8_t> packed;
  std::size_t packedSize = 0;
  std::size_t length = 0;  // the band's filtered bytes
  std::uint32_t adler = 1;
  z_stream zlib{};
  bool ready = false;

  Slot() = default;
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot() {
    if (ready) deflateEnd(&zlib);
  }
};

[[noreturn]] void ZlibFailed(const z_stream& z, int code) {
  throw Exception(std::string("compression failed (") + (z.msg ? z.msg : zError(code)) + ")");
}

class PngBands {
 public:
  PngBands(const BlockRows& block, int threads)
      : block_(block),
        samples_(block.alpha ? 4 : 3),
        rowBytes_(1 + samples_ * static_cast<std::size_t>(block.width)),
        bandRows_(std::min(block.height, RowsPerBand(rowBytes_, kBandBytes))),
        contextRows_(static_cast<int>((kWindow + rowBytes_ - 1) / rowBytes_)),
        slots_(static_cast<std::size_t>(BandThreads(threads)) + 2) {}

  int Count() const { return (block_.height + bandRows_ - 1) / bandRows_; }
  int Slots() const { return static_cast<int>(slots_.size()); }

  // Paints, filters and deflates one band into its slot.
  void Make(int band, int slotIndex) {
    Slot& slot = slots_[slotIndex];
    const int top = band * bandRows_;
    const int last = std::min(block_.height, top + bandRows_) - 1;
    // The rows whose filtered bytes are the dictionary, and the row above
    // them, which the first of them is filtered against.
    const int context = std::min(top, contextRows_);
    const int above = top - context > 0 ? 1 : 0;
    const int first = top - context - above;
    const std::size_t width = block_.width;
    slot.colours.resize((last - first + 1) * width);
    block_.paint(first, last, slot.colours.data());

    slot.filtered.resize((last - top + 1 + context) * rowBytes_);
    const std::size_t bytes = samples_ * width;
    slot.previous.assign(bytes, 0);  // above the block's first row: zeros
    slot.current.resize(bytes);
    std::uint8_t* out = slot.filtered.data();
    for (int row = first; row <= last; ++row) {
      const std::uint32_t* colours = slot.colours.data() + (row - first) * width;
      if (block_.alpha) {
        RgbaFromColours(colours, width, slot.current.data());
      } else {
        RgbFromColours(colours, width, slot.current.data());
      }
      if (row >= top - context) {
        *out++ = kUpFilter;
        const std::uint8_t* up = slot.previous.data();
        const std::uint8_t* rgb = slot.current.data();
        for (std::size_t k = 0; k < bytes; ++k) out[k] = static_cast<std::uint8_t>(rgb[k] - up[k]);
        out += bytes;
      }
      std::swap(slot.previous, slot.current);
    }
    const std::uint8_t* input = slot.filtered.data() + context * rowBytes_;
    slot.length = (last - top + 1) * rowBytes_;
    slot.adler = static_cast<std::uint32_t>(
        adler32(adler32(0, nullptr, 0), input, static_cast<uInt>(slot.length)));
    Deflate(slot, input, last == block_.height - 1, static_cast<std::size_t>(context) * rowBytes_);
  }

  // Writes one band's compressed data as an IDAT chunk.
  void Use(int band, int slotIndex, std::FILE* file) {
    const Slot& slot = slots_[slotIndex];
    const bool firstBand = band == 0;
    const bool lastBand = band == Count() - 1;
    adler_ = static_cast<std::uint32_t>(
        adler32_combine(adler_, slot.adler, static_cast<z_off_t>(slot.length)));
    // The zlib header: deflate with a 32 KB window, the fastest level.
    const std::uint8_t header[2] = {0x78, 0x01};
    std::uint8_t trailer[4];
    StoreBigEndian32(trailer, adler_);
    std::vector<std::pair<const std::uint8_t*, std::size_t>> parts;
    if (firstBand) parts.emplace_back(header, sizeof header);
    parts.emplace_back(slot.packed.data(), slot.packedSize);
    if (lastBand) parts.emplace_back(trailer, sizeof trailer);
    WriteChunk(file, "IDAT", parts);
  }

  static void WriteChunk(std::FILE* file, const char* type,
                         const std::vector<std::pair<const std::uint8_t*, std::size_t>>& parts) {
    std::size_t length = 0;
    for (const auto& part : parts) length += part.second;
    std::uint8_t head[8];
    StoreBigEndian32(head, static_cast<std::uint32_t>(length));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(crc32(0, nullptr, 0), head + 4, 4);
    std::fwrite(head, 1, sizeof head, file);
    for (const auto& part : parts) {
      crc = crc32_z(crc, part.first, part.second);
      std::fwrite(part.first, 1, part.second, file);
    }
    std::uint8_t tail[4];
    StoreBigEndian32(tail, static_cast<std::uint32_t>(crc));
    std::fwrite(tail, 1, sizeof tail, file);
  }

 private:
  void Deflate(Slot& slot, const std::uint8_t* input, bool lastBand, std::size_t contextBytes) {
    z_stream& z = slot.zlib;
    int code =
        slot.ready ? deflateReset(&z) : deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, kStrategy);
    if (code != Z_OK) ZlibFailed(z, code);
    slot.ready = true;
    if (contextBytes > 0) {
      const std::size_t size = std::min(contextBytes, kWindow);
      code = deflateSetDictionary(&z, input - size, static_cast<uInt>(size));
      if (code != Z_OK) ZlibFailed(z, code);
    }
    // Room for incompressible data and the flush's marker; grown if short.
    slot.packed.resize(deflateBound(&z, static_cast<uLong>(slot.length)) + 64);
    z.next_in = const_cast<std::uint8_t*>(input);
    z.avail_in = static_cast<uInt>(slot.length);
    const int flush = lastBand ? Z_FINISH : Z_SYNC_FLUSH;
    std::size_t used = 0;
    for (;;) {
      z.next_out = slot.packed.data() + used;
      z.avail_out = static_cast<uInt>(slot.packed.size() - used);
      code = deflate(&z, flush);
      used = slot.packed.size() - z.avail_out;
      if (code == Z_STREAM_ERROR) ZlibFailed(z, code);
      const bool done = lastBand ? code == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0;
      if (done) break;
      slot.packed.resize(slot.packed.size() * 2);
    }
    slot.packedSize = used;
  }

  const BlockRows& block_;
  const std::size_t samples_;  // bytes a pixel: RGB or RGBA
  const std::size_t rowBytes_;
  const int bandRows_;
  const int contextRows_;
  std::vector<Slot> slots_;
  std::uint32_t adler_ = 1;
};

// The profile under a name of our own, deflated as iCCP requires.
void WriteProfileChunk(std::FILE* file, std::span<const std::uint8_t> profile) {
  uLongf size = compressBound(profile.size());
  std::vector<std::uint8_t> packed(size);
  if (compress2(packed.data(), &size, profile.data(), profile.size(), Z_BEST_COMPRESSION) != Z_OK) {
    throw Exception("zlib could not compress the colour profile");
  }
  static const std::uint8_t kName[] = {'I', 'C', 'C', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e', 0, 0};
  PngBands::WriteChunk(file, "iCCP", {{kName, sizeof kName}, {packed.data(), size}});
}

}  // namespace

void WritePngBlock(std::FILE* file, const BlockRows& block, int threads,
                   std::span<const std::uint8_t> iccProfile) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::fwrite(kSignature, 1, sizeof kSignature, file);
  std::uint8_t header[13];
  StoreBigEndian32(header, static_cast<std::uint32_t>(block.width));
  StoreBigEndian32(header + 4, static_cast<std::uint32_t>(block.height));
  header[8] = 8;                    // bits per sample
  header[9] = block.alpha ? 6 : 2;  // RGBA or RGB
  header[10] = 0;                   // deflate
  header[11] = 0;                   // adaptive filtering, one filter type per row
  header[12] = 0;                   // not interlaced
  PngBands::WriteChunk(file, "IHDR", {{header, sizeof header}});
  if (iccProfile.empty()) {
    // The samples are sRGB, as the picture's were (perceptual intent).
    const std::uint8_t intent = 0;
    PngBands::WriteChunk(file, "sRGB", {{&intent, 1}});
  } else {
    WriteProfileChunk(file, iccProfile);
  }

  PngBands bands(block, threads);
  RunBandsInOrder(
      bands.Count(), threads, bands.Slots(), [&](int band, int slot) { bands.Make(band, slot); },
      [&](int band, int slot) { bands.Use(band, slot, file); });
  PngBands::WriteChunk(file, "IEND", {});
}
