#include "block_work.h"

#include <new>

#include "geometry/rotated_block.h"
#include "imaging/exception.h"
#include "imaging/picture_file.h"
#include "imaging/picture_payload.h"

// The carried picture's payload, built in from the asset.
extern const std::uint8_t kCarriedPicturePayload[];
extern const std::size_t kCarriedPicturePayloadSize;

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
    // Read as a stream, as any file is: memory follows the picture.
    if (*picture == "-") return ReadPictureFile("/dev/stdin");
    return ReadPictureFile(*picture);
  } catch (const Exception& e) {
    throw Failure{PictureName(picture), e.Message()};
  } catch (const std::bad_alloc&) {
    throw Failure{PictureName(picture), "out of memory"};
  }
}

std::optional<std::string> BlockLimitFault(const Rotation& r) {
  if (BlockWithinLimit(r.side)) return std::nullopt;
  return "block of " + std::to_string(r.side) + " x " + std::to_string(r.side) +
         " samples is over the limit of " + std::to_string(kMaxBlockSamples / 1'000'000) +
         " megasamples";
}

RasterSurface PaintBlock(RasterPicture& picture, const Rotation& r, float degToRad, int threads) {
  const int side = static_cast<int>(r.side);  // within the limit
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
  WriteBlockFile(path, format, block);
}
