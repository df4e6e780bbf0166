// libFuzzer target: the picture-file reader on a HEIF or AVIF (boxes, grids, irot/imir, colr, Exif,
// HEVC and AV1 streams), through whole_file_fuzz.h.
#include "whole_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzWholeFile(data, size);
  return 0;
}
