// libFuzzer target: the picture reader as a stream over a real file (a memory
// file opened by name, as swivlet-rotate opens a picture), its rows taken a few
// at a time. The first byte sets how many rows a call takes; the rest is the
// file. Pictures are limited to 4 megapixels so that every input is quick.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/exception.h"
#include "imaging/read/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const int fd = memfd_create("picture", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (ftruncate(fd, 0) != 0) return 0;
  if (size > 1 && pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1)) return 0;
  const int rowsAtATime = 1 + data[0] % 7;
  try {
    PictureReader reader(path, PictureLimits{.maxPixels = 4'000'000});
    reader.Start();  // refuses a picture over the limit before its rows are allocated
    std::vector<Colour> rows(static_cast<std::size_t>(reader.Width()) * rowsAtATime);
    for (int row = 0; row < reader.Height(); row += rowsAtATime) {
      reader.ReadRows(rows.data(), reader.Width(), rowsAtATime);
    }
    reader.Finish();
  } catch (const Exception&) {
  }
  return 0;
}
