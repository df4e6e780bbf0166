/*
 * Sends a block's rows to the writer for its format and gathers failures into one cause. The
 * RasterSurface overload wraps its pixels as BlockRows and calls the other, which writes through
 * an OutputFile and then commits it; WriteBlockStream writes to a stream it leaves open. Both go
 * through WriteContent, which catches Exception so that each can report the cause its own way. PPM
 * is encoded here, its bands painted in parallel and written in order.
 */
#include "block_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "band_pipeline.h"
#include "imaging/exception.h"
#include "imaging/write/output_file.h"
#include "png_block.h"
#include "webp_block.h"

namespace {

// Each band's RGB bytes.
constexpr std::size_t kPpmBandBytes = 512 * 1024;

// Rows of a PPM file, a band at a time: painted and converted on every
// processor, written in order.
void WritePpmBlock(std::FILE* file, const BlockRows& block, int threads) {
  std::fprintf(file, "P6\n%d %d\n255\n", block.width, block.height);
  const std::size_t width = block.width;
  const int bandRows = std::min(block.height, RowsPerBand(3 * width, kPpmBandBytes));
  // Two slots more than threads let makers go on while finished bands wait to be written.
  const int slots = BandThreads(threads) + 2;
  std::vector<std::vector<std::uint32_t>> bands(slots);
  const auto rowsOf = [&](int band) {
    const int top = band * bandRows;
    return std::pair{top, std::min(block.height, top + bandRows) - 1};
  };
  // Rounded up so that a short last band counts: width 1000 gives 3000-byte rows and 174 rows a
  // band, so height 1000 makes 1173 / 174 = 6 bands, the last being rows 870 to 999.
  RunBandsInOrder((block.height + bandRows - 1) / bandRows, threads, slots,
                  [&](int band, int slot) {
                    const auto [top, last] = rowsOf(band);
                    PaintRgbRows(block, top, last, bands[slot]);
                  },
                  [&](int band, int slot) {
                    const auto [top, last] = rowsOf(band);
                    std::fwrite(bands[slot].data(), 3 * width, last - top + 1, file);
                  });
}

// Writes the content; false with the encoder's cause on failure.
bool WriteContent(std::FILE* file, BlockFormat format, const BlockRows& block,
                  const BlockFileOptions& options, std::string& cause) {
  try {
    switch (format) {
      case BlockFormat::Ppm: WritePpmBlock(file, block, options.threads); break;
      case BlockFormat::Png: WritePngBlock(file, block, options.threads, options.iccProfile); break;
      case BlockFormat::Jpeg:
        WriteJpegBlock(file, block, options.jpegQuality, options.threads, options.iccProfile);
        break;
      case BlockFormat::Webp:
        WriteWebpBlock(file, block, options.webpQuality, options.threads, options.iccProfile);
        break;
    }
  } catch (const Exception& e) {
    cause = e.Message();
    return false;
  }
  return true;
}

}  // namespace

void WriteBlockFile(const std::string& path, BlockFormat format, const RasterSurface& block,
                    const BlockFileOptions& options) {
  const BlockRows rows{block.Width(), block.Height(),
                       [&block](int first, int last, std::uint32_t* out) {
                         const std::size_t width = block.Width();
                         // last is inclusive, hence the + 1: rows 2 to 3 at width 10 copy pixels
                         // 20 to 39.
                         std::copy(block.Pixels().begin() + first * width,
                                   block.Pixels().begin() + (last + 1) * width, out);
                       }};
  WriteBlockFile(path, format, rows, options);
}

void WriteBlockFile(const std::string& path, BlockFormat format, const BlockRows& block,
                    const BlockFileOptions& options) {
  OutputFile file(path);
  std::string cause;
  if (!WriteContent(file.Stream(), format, block, options, cause)) file.Fail(cause);
  file.Commit();
}

void WriteBlockStream(std::FILE* file, BlockFormat format, const BlockRows& block,
                      const BlockFileOptions& options) {
  std::string cause;
  // Cleared so that a value left by an earlier call is not reported as the cause; if it is still 0
  // at a failure, EIO stands in.
  errno = 0;
  bool written = WriteContent(file, format, block, options, cause);
  // Buffered bytes may fail only at the flush, and ferror remembers an earlier failed write;
  // either replaces the encoder's cause.
  if (std::fflush(file) != 0 || std::ferror(file)) {
    written = false;
    cause = std::strerror(errno ? errno : EIO);
  }
  if (!written) throw Exception("cannot write: " + cause);
}
