// libFuzzer target: the picture-file reader on a WebP (RIFF container, lossy or lossless bitstream,
// alpha, EXIF and ICCP chunks), through whole_file_fuzz.h.
#include "whole_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzWholeFile(data, size);
  return 0;
}
