#include "picture_file.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/exception.h"
#include "imaging/jpeg_decoder.h"

namespace {

void CheckSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
  if (width * height > maxPixels) {
    throw Exception("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is over the limit of " + std::to_string(maxPixels / 1'000'000) +
                    " megapixels");
  }
}

class RasterSink final : public JpegSink {
 public:
  explicit RasterSink(std::int64_t maxPixels) : maxPixels_(maxPixels) {}
  void Begin(int width, int height) override {
    CheckSize(width, height, maxPixels_);
    surface = RasterSurface(width, height);
  }
  void Line(int row, const std::uint8_t* rgb) override {
    Colour* to = surface.Pixels().data() + static_cast<std::size_t>(row) * surface.Width();
    for (int x = 0; x < surface.Width(); ++x, rgb += 3) to[x] = RgbColour(rgb[0], rgb[1], rgb[2]);
  }
  RasterSurface surface{0, 0};

 private:
  std::int64_t maxPixels_;
};

RasterPicture ReadJpeg(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
  RasterSink sink(maxPixels);
  JpegWarnings warnings;
  try {
    warnings = DecodeJpeg(bytes, sink);
  } catch (const EJPEG& e) {
    throw Exception("corrupt or truncated JPEG data (" + e.Message() + ")");
  }
  // The window shows such a picture with its damage papered over; a script
  // is better told.
  if (warnings.count > 0) {
    throw Exception("corrupt or truncated JPEG data (JPEG warning #" +
                    std::to_string(warnings.firstCode) + ")");
  }
  return RasterPicture(std::move(sink.surface));
}

// Frees libpng's state on every path.
struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
};

RasterPicture ReadPng(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
  PngImage png;
  auto fail = [&png] {
    return Exception(std::string("corrupt or truncated PNG data (") + png.image.message + ")");
  };
  if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) throw fail();
  CheckSize(png.image.width, png.image.height, maxPixels);
  png.image.format = PNG_FORMAT_RGB;
  // Sixteen-bit samples without gamma information are taken as sRGB, like
  // eight-bit ones, so they scale down plainly instead of being re-encoded.
  png.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png.image), 0xFF);
  if (!png_image_finish_read(&png.image, nullptr, rgb.data(), 0, nullptr)) throw fail();
  const int width = static_cast<int>(png.image.width), height = static_cast<int>(png.image.height);
  RasterSurface surface(width, height);
  const std::uint8_t* from = rgb.data();
  for (Colour& p : surface.Pixels()) {
    p = RgbColour(from[0], from[1], from[2]);
    from += 3;
  }
  return RasterPicture(std::move(surface));
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

RasterPicture ReadPictureBytes(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
  if (StartsWith(bytes, {0xFF, 0xD8})) return ReadJpeg(bytes, maxPixels);
  if (StartsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return ReadPng(bytes, maxPixels);
  if (bytes.empty()) throw Exception("empty file, not a picture");
  throw Exception("unknown format, neither JPEG nor PNG");
}

RasterPicture ReadPictureFile(const std::string& path, std::int64_t maxPixels) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Exception(std::string("cannot open: ") + std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  int error = 0;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else {
    std::uint8_t chunk[1 << 16];
    for (;;) {
      const ssize_t got = read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error = errno;
      if (got <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
  }
  close(fd);
  if (error != 0) throw Exception(std::string("cannot read: ") + std::strerror(error));
  return ReadPictureBytes(bytes, maxPixels);
}
