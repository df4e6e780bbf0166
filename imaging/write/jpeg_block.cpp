/*
 * Encodes a block of rows as a JPEG on a stdio stream. WriteJpegBlock sets up the compressor, has
 * bands of rows painted into reusable slots, feeds them to the library from the top down, and
 * finishes the image. Each step runs its library calls through Compressor::Guarded, which ties
 * them to that object's error trap.
 */
#include "jpeg_block.h"

#include <algorithm>
#include <vector>

#include "band_pipeline.h"
#include "imaging/jpeg_trap.h"

namespace {

constexpr std::size_t kBandBytes = 512 * 1024;

// One compressor; the destructor frees whatever the library allocated.
class Compressor {
 public:
  Compressor() { cinfo_.err = JpegTrapManager(trap_); }
  // Also right if creation never ran: cinfo_ starts zeroed, and the library skips a struct without
  // a memory manager.
  ~Compressor() { jpeg_destroy_compress(&cinfo_); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // Runs library calls on the compressor (see Guarded in jpeg_trap.h).
  template <class Call>
  void Guarded(const Call& call) {
    ::Guarded(trap_, [this, &call] { call(cinfo_); });
  }

 private:
  jpeg_compress_struct cinfo_{};
  JpegTrap trap_{};
};

}  // namespace

void WriteJpegBlock(std::FILE* file, const BlockRows& block, int quality, int threads,
                    std::span<const std::uint8_t> iccProfile) {
  Compressor compressor;
  compressor.Guarded([&](jpeg_compress_struct& cinfo) {
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(block.width);
    cinfo.image_height = static_cast<JDIMENSION>(block.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // After jpeg_set_defaults, which would put back its own subsampled factors.
    for (int c = 0; c < cinfo.num_components; ++c) {
      cinfo.comp_info[c].h_samp_factor = 1;
      cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // The profile's markers must come after jpeg_start_compress and before the first scanline.
    if (!iccProfile.empty()) {
      jpeg_write_icc_profile(&cinfo, iccProfile.data(), static_cast<unsigned>(iccProfile.size()));
    }
  });

  const std::size_t width = block.width;
  const int bandRows = std::min(block.height, RowsPerBand(3 * width, kBandBytes));
  // Rounded up: 1000 rows in bands of 300 give (1000 + 299) / 300 = 4 bands, the last with 100
  // rows.
  const int count = (block.height + bandRows - 1) / bandRows;
  const int slots = BandThreads(threads) + 2;
  // Colour words, turned into RGB triples in place.
  std::vector<std::vector<std::uint32_t>> bands(slots);
  // One set of row pointers serves all bands, so the writing callback must not overlap itself.
  std::vector<JSAMPROW> rows(bandRows);
  RunBandsInOrder(
      count, threads, slots,
      [&](int band, int slot) {
        const int top = band * bandRows;
        PaintRgbRows(block, top, std::min(block.height, top + bandRows) - 1, bands[slot]);
      },
      [&](int band, int slot) {
        const int top = band * bandRows;
        const int lines = std::min(block.height, top + bandRows) - top;
        auto* rgb = reinterpret_cast<JSAMPLE*>(bands[slot].data());
        for (int k = 0; k < lines; ++k) rows[k] = rgb + k * 3 * width;
        compressor.Guarded([&](jpeg_compress_struct& cinfo) {
          jpeg_write_scanlines(&cinfo, rows.data(), static_cast<JDIMENSION>(lines));
        });
      });
  // Needs all image_height rows written; it puts out what is still buffered and the end marker.
  compressor.Guarded([](jpeg_compress_struct& cinfo) { jpeg_finish_compress(&cinfo); });
}
