#include "png_block.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#include "band_pipeline.h"
#include "deflate_join.h"
#include "imaging/big_endian.h"
#include "imaging/exception.h"

namespace {

// Chosen by measurement on straightened blocks of photographic pictures (the
// end-to-end benchmark's, N = 2000 and 4000): the Up filter gave files 35 %
// smaller than no filtering, with less compression time; Sub, Average and
// Paeth were larger or slower. libdeflate's level 1 compresses the rows
// inside the picture 1.6 to 1.8 times as fast as zlib's level 1, and 3 %
// smaller (zlib is faster only on long runs of zeros, rows of the outside
// colour, which repeated bands skip); its level 2 is 2 % smaller still and a
// fifth slower.
constexpr int kLevel = 1;
constexpr std::uint8_t kUpFilter = 2;

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One band's storage and its compressor, reused band after band.
struct Slot {
  std::vector<std::uint32_t> colours;  // the row above the band, then the band's
  std::vector<std::uint8_t> filtered;
  std::vector<std::uint8_t> packed;
  std::size_t packedSize = 0;
  std::size_t length = 0;  // the band's filtered bytes
  std::uint32_t adler = 1;
  std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor;
};

[[noreturn]] void CompressionFailed(const char* why) {
  throw Exception(std::string("compression failed (") + why + ")");
}

class BandWriter {
 public:
  BandWriter(const BlockRows& block, int threads, const PngBands& bands)
      : block_(block),
        reuseRepeated_(bands.reuseRepeated),
        samples_(block.alpha ? 4 : 3),
        rowBytes_(1 + samples_ * static_cast<std::size_t>(block.width)),
        bandRows_(std::min(block.height, RowsPerBand(rowBytes_, bands.bytes))),
        slots_(static_cast<std::size_t>(BandThreads(threads)) + 2) {}

  int Count() const { return (block_.height + bandRows_ - 1) / bandRows_; }
  int Slots() const { return static_cast<int>(slots_.size()); }

  // Paints, filters and compresses one band into its slot.
  void Make(int band, int slotIndex) {
    Slot& slot = slots_[slotIndex];
    const int top = band * bandRows_;
    const int last = std::min(block_.height, top + bandRows_) - 1;
    const bool lastBand = last == block_.height - 1;
    // Only the last band may have fewer rows: the others that repeat their
    // rows filter to the same bytes.
    const bool reusable = Filter(slot, top, last) && reuseRepeated_ && !lastBand;
    if (reusable && TakeRepeated(slot)) return;
    slot.adler = libdeflate_adler32(1, slot.filtered.data(), slot.length);
    Compress(slot, lastBand);
    if (reusable) KeepRepeated(slot);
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
  // Paints rows top .. last, with the row above them for the Up filter, and
  // filters them into the slot; true if every row repeats the row above.
  bool Filter(Slot& slot, int top, int last) const {
    const int first = top > 0 ? top - 1 : top;
    const std::size_t count = static_cast<std::size_t>(last - first + 1) * block_.width;
    slot.colours.resize(count);
    block_.paint(first, last, slot.colours.data());
    // The samples in place of the words they come from.
    auto* samples = reinterpret_cast<std::uint8_t*>(slot.colours.data());
    if (block_.alpha) {
      RgbaFromColours(slot.colours.data(), count, samples);
    } else {
      RgbFromColours(slot.colours.data(), count, samples);
    }
    const std::size_t bytes = rowBytes_ - 1;
    slot.length = static_cast<std::size_t>(last - top + 1) * rowBytes_;
    slot.filtered.resize(slot.length);
    std::uint8_t* out = slot.filtered.data();
    const std::uint8_t* row = samples + (top - first) * bytes;
    if (top == 0) {  // above the block's first row: zeros
      *out++ = kUpFilter;
      std::memcpy(out, row, bytes);
      out += bytes;
      row += bytes;
    }
    std::uint8_t changes = 0;
    for (; out < slot.filtered.data() + slot.length; row += bytes) {
      *out++ = kUpFilter;
      for (std::size_t k = 0; k < bytes; ++k) {
        const auto up = static_cast<std::uint8_t>(row[k] - row[k - bytes]);
        out[k] = up;
        changes |= up;
      }
      out += bytes;
    }
    return top > 0 && changes == 0;
  }

  // Gives the slot the compressed bytes of a band of repeated rows, if one
  // was compressed already.
  bool TakeRepeated(Slot& slot) {
    std::lock_guard lock(repeatedMutex_);
    if (!repeated_) return false;
    slot.packed.assign(repeated_->packed.begin(), repeated_->packed.end());
    slot.packedSize = repeated_->packed.size();
    slot.adler = repeated_->adler;
    return true;
  }
  void KeepRepeated(const Slot& slot) {
    std::lock_guard lock(repeatedMutex_);
    if (repeated_) return;
    repeated_.emplace(
        RepeatedBand{{slot.packed.begin(), slot.packed.begin() + slot.packedSize}, slot.adler});
  }

  // Compresses the filtered band. Every band but the last ends with an empty
  // stored block in place of its final block's end, so that the next band's
  // blocks follow on from a byte.
  void Compress(Slot& slot, bool lastBand) const {
    if (!slot.compressor) {
      slot.compressor.reset(libdeflate_alloc_compressor(kLevel));
      if (!slot.compressor) throw std::bad_alloc();
    }
    const std::size_t bound = libdeflate_deflate_compress_bound(slot.compressor.get(), slot.length);
    slot.packed.resize(bound + kSyncFlushSlack);
    slot.packedSize = libdeflate_deflate_compress(slot.compressor.get(), slot.filtered.data(),
                                                  slot.length, slot.packed.data(), bound);
    if (slot.packedSize == 0) CompressionFailed("no room for the compressed data");
    if (lastBand) return;
    const std::optional<DeflateEnds> ends = WalkDeflate({slot.packed.data(), slot.packedSize});
    if (!ends || ends->decodedBytes != slot.length || (ends->endBit + 7) / 8 != slot.packedSize) {
      CompressionFailed("the compressed data is not one deflate stream of the band");
    }
    slot.packedSize = EndWithSyncFlush(slot.packed.data(), *ends);
  }

  // A band of repeated rows, compressed, with its checksum.
  struct RepeatedBand {
    std::vector<std::uint8_t> packed;
    std::uint32_t adler;
  };

  const BlockRows& block_;
  const bool reuseRepeated_;
  const std::size_t samples_;  // bytes a pixel: RGB or RGBA
  const std::size_t rowBytes_;
  const int bandRows_;
  std::vector<Slot> slots_;
  std::uint32_t adler_ = 1;
  std::mutex repeatedMutex_;
  std::optional<RepeatedBand> repeated_;  // guarded by repeatedMutex_
};

// The profile under a name of our own, deflated as iCCP requires.
void WriteProfileChunk(std::FILE* file, std::span<const std::uint8_t> profile) {
  uLongf size = compressBound(profile.size());
  std::vector<std::uint8_t> packed(size);
  if (compress2(packed.data(), &size, profile.data(), profile.size(), Z_BEST_COMPRESSION) != Z_OK) {
    throw Exception("zlib could not compress the colour profile");
  }
  static const std::uint8_t kName[] = {'I', 'C', 'C', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e', 0, 0};
  BandWriter::WriteChunk(file, "iCCP", {{kName, sizeof kName}, {packed.data(), size}});
}

}  // namespace

void WritePngBlock(std::FILE* file, const BlockRows& block, int threads,
                   std::span<const std::uint8_t> iccProfile, const PngBands& options) {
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
  BandWriter::WriteChunk(file, "IHDR", {{header, sizeof header}});
  if (iccProfile.empty()) {
    // The samples are sRGB, as the picture's were (perceptual intent).
    const std::uint8_t intent = 0;
    BandWriter::WriteChunk(file, "sRGB", {{&intent, 1}});
  } else {
    WriteProfileChunk(file, iccProfile);
  }

  BandWriter bands(block, threads, options);
  RunBandsInOrder(
      bands.Count(), threads, bands.Slots(), [&](int band, int slot) { bands.Make(band, slot); },
      [&](int band, int slot) { bands.Use(band, slot, file); });
  BandWriter::WriteChunk(file, "IEND", {});
}
