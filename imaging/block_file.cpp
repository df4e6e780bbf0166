#include "block_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "band_pipeline.h"
#include "imaging/exception.h"
#include "png_block.h"

namespace {

// Each band's RGB bytes.
constexpr std::size_t kPpmBandBytes = 512 * 1024;

bool EndsWith(std::string text, const std::string& suffix) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Rows of a PPM file, a band at a time: painted and converted on every
// processor, written in order.
void WritePpmBlock(std::FILE* file, const BlockRows& block, int threads) {
  std::fprintf(file, "P6\n%d %d\n255\n", block.width, block.height);
  const std::size_t width = block.width;
  const int bandRows = std::min(block.height, RowsPerBand(3 * width, kPpmBandBytes));
  const int slots = BandThreads(threads) + 2;
  std::vector<std::vector<std::uint32_t>> bands(slots);
  const auto rowsOf = [&](int band) {
    const int top = band * bandRows;
    return std::pair{top, std::min(block.height, top + bandRows) - 1};
  };
  RunBandsInOrder(
      (block.height + bandRows - 1) / bandRows, threads, slots,
      [&](int band, int slot) {
        const auto [top, last] = rowsOf(band);
        PaintRgbRows(block, top, last, bands[slot]);
      },
      [&](int band, int slot) {
        const auto [top, last] = rowsOf(band);
        std::fwrite(bands[slot].data(), 3 * width, last - top + 1, file);
      });
}

// Writes the content; false with the cause on failure (empty: see errno).
bool WriteContent(std::FILE* file, BlockFormat format, const BlockRows& block,
                  const BlockFileOptions& options, std::string& cause) {
  try {
    switch (format) {
      case BlockFormat::Ppm: WritePpmBlock(file, block, options.threads); break;
      case BlockFormat::Png: WritePngBlock(file, block, options.threads); break;
      case BlockFormat::Jpeg: WriteJpegBlock(file, block, options.jpegQuality, options.threads); break;
    }
  } catch (const Exception& e) {
    // A refused write is told in the system's words, whatever the encoder
    // made of it.
    if (!std::ferror(file)) cause = e.Message();
    return false;
  }
  return true;
}

}  // namespace

bool BlockFormatOf(const std::string& path, BlockFormat& format) {
  if (EndsWith(path, ".png")) {
    format = BlockFormat::Png;
  } else if (EndsWith(path, ".ppm")) {
    format = BlockFormat::Ppm;
  } else if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg")) {
    format = BlockFormat::Jpeg;
  } else {
    return false;
  }
  return true;
}

void WriteBlockFile(const std::string& path, BlockFormat format, const RasterSurface& block,
                    const BlockFileOptions& options) {
  const BlockRows rows{block.Width(), block.Height(), [&block](int first, int last, std::uint32_t* out) {
                         const std::size_t width = block.Width();
                         std::copy(block.Pixels().begin() + first * width,
                                   block.Pixels().begin() + (last + 1) * width, out);
                       }};
  WriteBlockFile(path, format, rows, options);
}

void WriteBlockFile(const std::string& path, BlockFormat format, const BlockRows& block,
                    const BlockFileOptions& options) {
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) throw Exception(std::string("cannot write: ") + std::strerror(errno));
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);  // as a plain create would have made it

  std::FILE* file = fdopen(fd, "wb");
  std::string cause;
  bool written = false;
  if (file == nullptr) {
    cause = std::strerror(errno);
    close(fd);
  } else {
    errno = 0;
    written = WriteContent(file, format, block, options, cause);
    written = std::fflush(file) == 0 && !std::ferror(file) && written;
    if (!written && cause.empty()) cause = std::strerror(errno ? errno : EIO);
    if (std::fclose(file) != 0 && written) {
      written = false;
      cause = std::strerror(errno);
    }
  }
  if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    cause = std::strerror(errno);
  }
  if (!written) {
    std::remove(temporary.c_str());
    throw Exception("cannot write: " + cause);
  }
}
