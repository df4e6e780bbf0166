#include "block_work.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <unistd.h>

#include "geometry/rotated_block.h"
#include "imaging/exception.h"
#include "imaging/picture_file.h"
#include "imaging/picture_payload.h"
#include "interrupt.h"

// The carried picture's payload, built in from the asset.
extern const std::uint8_t kCarriedPicturePayload[];
extern const std::size_t kCarriedPicturePayloadSize;

namespace {

std::vector<std::uint8_t> ReadStandardInput() {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got == 0) return bytes;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Exception(std::string("cannot read: ") + std::strerror(errno));
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

}  // namespace

std::string PictureName(const std::optional<std::string>& picture) {
  if (!picture) return "carried picture";
  return *picture == "-" ? "standard input" : *picture;
}

RasterPicture ReadSourcePicture(const std::optional<std::string>& picture) {
  try {
    if (!picture) {
      const ParsedPayload carried =
          ParsePicturePayload({kCarriedPicturePayload, kCarriedPicturePayloadSize});
      return ReadPictureBytes(carried.stream);
    }
    if (*picture == "-") return ReadPictureBytes(ReadStandardInput());
    return ReadPictureFile(*picture);
  } catch (const Exception& e) {
    throw Failure{PictureName(picture), e.Message()};
  } catch (const std::bad_alloc&) {
    throw Failure{PictureName(picture), "out of memory"};
  }
}

std::optional<std::string> BlockLimitFault(const Rotation& r) {
  const std::int64_t side = 2 * static_cast<std::int64_t>(r.N) + 1;
  if (r.N >= 0 && side * side <= kMaxBlockSamples) return std::nullopt;
  return "block of " + std::to_string(side) + " x " + std::to_string(side) +
         " samples is over the limit of " + std::to_string(kMaxBlockSamples / 1'000'000) +
         " megasamples";
}

RasterSurface PaintBlock(RasterPicture& picture, const Rotation& r, float degToRad, int threads) {
  const int side = 2 * r.N + 1;
  RasterSurface block(side, side);
  DrawRotatedBlock(block, picture, r.centre.x, r.centre.y, r.N, r.angle, degToRad,
                   BlockOptions{.threads = threads});
  return block;
}

void WriteBlockOutput(const std::string& path, BlockFormat format, const RasterSurface& block) {
  if (path == "-") {
    WriteBlockStream(stdout, format, block);
    return;
  }
  PendingFile file(path);
  WriteBlockStream(file.Stream(), format, block);
  file.PutInPlace();
}
