#include "block_work.h"

#include <new>

#include "imaging/exception.h"
#include "imaging/read/carried_payload.h"
#include "imaging/read/picture_file.h"
#include "imaging/read/picture_payload.h"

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

std::unique_ptr<PictureReader> OpenSourcePicture(const std::optional<std::string>& picture,
                                                 const PictureLimits& limits, PicturePage page) {
  return Reading(picture, [&] {
    if (!picture) {
      const ParsedPayload carried = ParsePicturePayload(CarriedPicturePayload());
      // The stream lies in the program's own data, which outlives the reader.
      return std::make_unique<PictureReader>(carried.stream, limits, page);
    }
    // Read as a stream, as any file is: memory follows the picture.
    return std::make_unique<PictureReader>(*picture == "-" ? std::string("/dev/stdin") : *picture,
                                           limits, page);
  });
}

std::unique_ptr<RegionPicture> ReadSourceRegion(OrientedReader& reader,
                                                const std::optional<std::string>& picture,
                                                const PictureRect& rect) {
  return Reading(picture, [&] {
    // Before the rows are mapped; a picture read by region limits its read itself.
    if (!rect.Empty() && !reader.Stored().ReadsByRegion()) {
      reader.Stored().CheckLimit(reader.StoredRect(rect).y1);
    }
    return ReadShownRegion(reader, rect);
  });
}
