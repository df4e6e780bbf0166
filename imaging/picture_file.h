// Reads a picture file for swivlet-rotate: a JPEG, decoded as the window's
// picture is, under the picture-file rules of jpeg_decoder.h (CMYK shown as
// viewers show it, the first warning fatal, a limit on scans, the library's
// text in every message), or a PNG (png_decoder.h). The format is told from
// the first bytes, and the file is read as a stream up to the picture's end
// and no further, so memory follows the picture, not the file: a device that
// never ends, a sparse file or a long tail after the picture cost nothing.
// Pixels come out as 0x00BBGGRR, rows top-down. Every failure is an Exception
// whose message is the cause, for the caller to put behind the file's name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "geometry/block_region.h"
#include "geometry/colour.h"
#include "geometry/raster_surface.h"

inline constexpr std::int64_t kMaxPicturePixels = 100'000'000;
// Legal JPEGs of 100 megapixels can hold some 2,700 scans that each cost the
// decoder 20 to 30 ms here; encoders write about ten. At this limit the worst
// such file within the pixel limit is refused after about 5 s.
inline constexpr int kMaxJpegScans = 100;

struct PictureLimits {
  std::int64_t maxPixels = kMaxPicturePixels;
  int maxScans = kMaxJpegScans;
};

class ByteStream;
class JpegFileDecoder;
class PngFileDecoder;

// An open picture: its size is known once it is open, its rows come in
// order. A caller that wants only some rows stops reading after them.
class PictureReader {
 public:
  // Opens the file and reads up to the picture's size; refuses a size over
  // the limit before anything is allocated for the pixels.
  explicit PictureReader(const std::string& path, const PictureLimits& limits = {});
  explicit PictureReader(std::span<const std::uint8_t> bytes, const PictureLimits& limits = {});
  ~PictureReader();
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsJpeg() const { return jpeg_ != nullptr; }
  // Before Start: a JPEG's rows come out `denominator` (2, 4 or 8) times
  // smaller each way, by the library's own scaling (JpegFileDecoder::
  // ScaleDown), and Width and Height become the reduced size; the limits
  // stay those of the whole picture. False, and nothing changes, for a PNG.
  bool ScaleDown(int denominator);
  // Decodes what comes before the first row: every scan of a multi-scan
  // JPEG, the whole of a PNG. ReadRows does it when not done yet; calling it
  // first refuses a bad stream before the caller allocates for the pixels.
  void Start();
  // The next `count` rows, each Width() pixels, `stride` pixels apart.
  void ReadRows(Colour* to, std::ptrdiff_t stride, int count);
  // After the last row: checks the rest of the picture, up to its end.
  void Finish();
  // Instead of ReadRows: only the rectangle, its pixel (x, y) to
  // to[y * stride + x]; nothing else of `to` is written. A JPEG's rows above
  // it are passed over without being transformed, and only its columns (and
  // an MCU on either side) are transformed, the same pixels as a whole
  // decode gives; reading stops after its last row, so what the file holds
  // after that row is never read. A non-interlaced PNG is likewise read only
  // down to the rectangle's last row (those rows decoded in full width); an
  // interlaced one is read whole. An empty rectangle reads nothing.
  void ReadRect(const PictureRect& rect, Colour* to, std::ptrdiff_t stride);

 private:
  void Open(const PictureLimits& limits);

  std::unique_ptr<ByteStream> stream_;
  std::unique_ptr<JpegFileDecoder> jpeg_;
  std::unique_ptr<PngFileDecoder> png_;
  int width_ = 0;
  int height_ = 0;
  int nextRow_ = 0;
  bool started_ = false;
};

// The whole picture.
RasterPicture ReadPictureBytes(std::span<const std::uint8_t> bytes,
                               const PictureLimits& limits = {});
RasterPicture ReadPictureFile(const std::string& path, const PictureLimits& limits = {});
