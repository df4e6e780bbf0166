// libFuzzer target: swivlet-rotate's picture-file reader (JPEG or PNG), with a
// pixel limit low enough that every input is quick, read as viewers show it;
// and the readers of what a file says beyond its pixels (an Exif block, an
// eXIf chunk, an iCCP chunk), each given the input as it stands.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "imaging/exception.h"
#include "imaging/read/exif_orientation.h"
#include "imaging/read/icc_profile.h"
#include "imaging/read/oriented_reader.h"
#include "imaging/read/picture_file.h"

namespace {

void CheckOrientation(int orientation) {
  if (orientation < 1 || orientation > 8) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  CheckOrientation(ExifBlockOrientation(bytes));
  CheckOrientation(ExifChunkOrientation(bytes));
  const std::vector<std::uint8_t> profile = IccpChunkProfile(bytes);
  if (!profile.empty() && !IsRgbIccProfile(profile)) std::abort();
  try {
    PictureReader reader(bytes, PictureLimits{.maxPixels = 4'000'000});
    CheckOrientation(reader.Orientation());
    if (!reader.IccProfile().empty() && !IsRgbIccProfile(reader.IccProfile())) std::abort();
    OrientedReader shown(reader, true);
    const RasterPicture picture = ReadShownPicture(shown);
    (void)picture;
  } catch (const Exception&) {
  }
  return 0;
}
