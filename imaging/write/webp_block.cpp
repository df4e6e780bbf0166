/*
 * Paints the block into one RGB buffer, has libwebp encode that into memory, and hands the
 * finished bytes to the stream in a single write. When there is an ICC profile, the encoded bytes
 * first go through libwebp's muxer and its output is written in their place. Exceptions thrown
 * here come before that write, so a failed encoding puts nothing in the stream.
 */
#include "webp_block.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <webp/encode.h>
#include <webp/mux.h>

#include "band_pipeline.h"
#include "imaging/exception.h"

namespace {

constexpr std::size_t kBandBytes = 512 * 1024;

// The whole block's RGB triples, painted a band at a time on every processor.
std::vector<std::uint8_t> PaintWhole(const BlockRows& block, int threads) {
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(block.width);
  std::vector<std::uint8_t> rgb(rowBytes * block.height);
  const int bandRows = std::min(block.height, RowsPerBand(rowBytes, kBandBytes));
  const int slots = BandThreads(threads) + 2;
  std::vector<std::vector<std::uint32_t>> bands(slots);
  // The count rounds up so that a short last band is included: 1000 rows in bands of 300 give
  // (1000 + 299) / 300 = 4, the last holding rows 900 to 999.
  RunBandsInOrder((block.height + bandRows - 1) / bandRows, threads, slots,
                  [&](int band, int slot) {
                    const int top = band * bandRows;
                    const int last = std::min(block.height, top + bandRows) - 1;
                    const std::uint8_t* from = PaintRgbRows(block, top, last, bands[slot]);
                    // Each band fills its own rows of `rgb`, so bands need no lock between them
                    // and no ordered step afterwards, which is why the second callback is empty.
                    std::copy_n(from, rowBytes * (last - top + 1), rgb.data() + rowBytes * top);
                  },
                  [](int, int) {});
  return rgb;
}

std::string EncodingError(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "bad dimension";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "partition overflow";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "file too big";
    default: return "error " + std::to_string(static_cast<int>(error));
  }
}

// The encoded bitstream as a RIFF file, in memory.
struct Encoded {
  Encoded() { WebPMemoryWriterInit(&writer); }
  ~Encoded() { WebPMemoryWriterClear(&writer); }
  WebPMemoryWriter writer;
};

struct PictureGuard {
  ~PictureGuard() { WebPPictureFree(&picture); }
  WebPPicture picture;
};

}  // namespace

void WriteWebpBlock(std::FILE* file, const BlockRows& block, int quality, int threads,
                    std::span<const std::uint8_t> iccProfile) {
  if (block.width > kMaxWebpSide || block.height > kMaxWebpSide) {
    throw Exception("a WebP holds at most " + std::to_string(kMaxWebpSide) +
                    " pixels a side, not a block of " + std::to_string(block.width) + " x " +
                    std::to_string(block.height));
  }
  WebPConfig config;
  PictureGuard guard;
  WebPPicture& picture = guard.picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    throw Exception("libwebp's version does not match");
  }
  config.lossless = quality == 0 ? 1 : 0;
  // In lossless mode libwebp reads quality as compression effort, so 75 there loses nothing.
  config.quality = quality == 0 ? 75.0f : static_cast<float>(quality);
  // Set before the import, which converts the triples to ARGB or to YUV by this flag; YUV would
  // already lose colour detail.
  picture.use_argb = config.lossless;
  picture.width = block.width;
  picture.height = block.height;
  const std::vector<std::uint8_t> rgb = PaintWhole(block, threads);
  Encoded encoded;
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &encoded.writer;
  if (!WebPPictureImportRGB(&picture, rgb.data(), 3 * block.width) ||
      !WebPEncode(&config, &picture)) {
    throw Exception("libwebp could not encode the block (" + EncodingError(picture.error_code) +
                    ")");
  }
  // `out` only borrows the writer's memory, so `encoded` must live until the bytes are written.
  WebPData out{encoded.writer.mem, encoded.writer.size};
  WebPData assembled{nullptr, 0};
  if (!iccProfile.empty()) {
    // The 0 makes the muxer refer to `out` without copying it; the assembled file is a new
    // allocation that this function must free.
    WebPMux* mux = WebPMuxCreate(&out, 0);
    const WebPData icc{iccProfile.data(), iccProfile.size()};
    const bool ok = mux != nullptr && WebPMuxSetChunk(mux, "ICCP", &icc, 0) == WEBP_MUX_OK &&
                    WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
    WebPMuxDelete(mux);
    if (!ok) {
      WebPDataClear(&assembled);
      throw Exception("libwebp could not add the colour profile");
    }
    out = assembled;
  }
  // A refused write shows in the stream's error state, for the caller.
  std::fwrite(out.bytes, 1, out.size, file);
  // Without a profile this is still null and the call frees nothing.
  WebPDataClear(&assembled);
}
