#include "block_work.h"

#include <new>

#include "geometry/block_band.h"
#include "imaging/carried_payload.h"
#include "imaging/exception.h"
#include "imaging/picture_file.h"
#include "imaging/picture_payload.h"

std::string PictureName(const std::optional<std::string>& picture) {
  if (!picture) return "carried picture";
  return *picture == "-" ? "standard input" : *picture;
}

namespace {

// Runs a reading step, its failures as Failure naming the picture.
template <typename Step>
auto Reading(const std::optional<std::string>& picture, Step step) {
  try {
    return step();
  } catch (const Exception& e) {
    throw Failure{PictureName(picture), e.Message()};
  } catch (const std::bad_alloc&) {
    throw Failure{PictureName(picture), "out of memory"};
  }
}

}  // namespace

std::unique_ptr<PictureReader> OpenSourcePicture(const std::optional<std::string>& picture) {
  return Reading(picture, [&] {
    if (!picture) {
      const ParsedPayload carried =
          ParsePicturePayload(CarriedPicturePayload());
      // The stream lies in the program's own data, which outlives the reader.
      return std::make_unique<PictureReader>(carried.stream);
    }
    // Read as a stream, as any file is: memory follows the picture.
    return std::make_unique<PictureReader>(*picture == "-" ? std::string("/dev/stdin") : *picture);
  });
}

void ReadSourceRows(PictureReader& reader, const std::optional<std::string>& picture, Colour* to,
                    int count) {
  Reading(picture, [&] {
    reader.ReadRows(to, reader.Width(), count);
    return 0;
  });
}

void FinishSource(PictureReader& reader, const std::optional<std::string>& picture) {
  Reading(picture, [&] {
    reader.Finish();
    return 0;
  });
}

std::unique_ptr<RegionPicture> ReadSourceRegion(PictureReader& reader,
                                                const std::optional<std::string>& picture,
                                                const PictureRect& rect) {
  return Reading(picture, [&] {
    auto region = std::make_unique<RegionPicture>(reader.Width(), reader.Height(), rect);
    reader.ReadRect(rect, region->Row(0), reader.Width());
    return region;
  });
}

std::optional<std::string> BlockLimitFault(const Rotation& r) {
  if (BlockWithinLimit(r.side)) return std::nullopt;
  return "block of " + std::to_string(r.side) + " x " + std::to_string(r.side) +
         " samples is over the limit of " + std::to_string(kMaxBlockSamples / 1'000'000) +
         " megasamples";
}

void WriteBlockOutput(const PixelView& picture, const Rotation& r, float degToRad,
                      const std::string& path, BlockFormat format,
                      const BlockFileOptions& fileOptions) {
  const int side = static_cast<int>(r.side);
  const BlockBandPainter painter(picture, r.centre.x, r.centre.y, r.N, r.angle, degToRad);
  const BlockRows rows{side, side, [&painter, side](int top, int last, std::uint32_t* out) {
                         painter.Paint(top, last, out, side);
                       }};
  if (path == "-") {
    WriteBlockStream(stdout, format, rows, fileOptions);
  } else {
    WriteBlockFile(path, format, rows, fileOptions);
  }
}
