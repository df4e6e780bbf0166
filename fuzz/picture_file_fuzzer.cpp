// libFuzzer target: swivlet-rotate's picture-file reader (JPEG or PNG), with a
// pixel limit low enough that every input is quick.
#include <cstddef>
#include <cstdint>

#include "imaging/exception.h"
#include "imaging/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const RasterPicture picture =
        ReadPictureBytes({data, size}, PictureLimits{.maxPixels = 4'000'000});
    (void)picture;
  } catch (const Exception&) {
  }
  return 0;
}
