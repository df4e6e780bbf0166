// A picture file whose library decodes it whole (WebP, HEIF/AVIF, JPEG XL):
// the file's bytes are held in memory, the header (size, orientation,
// profile) is read when the decoder is made, and Decode then writes every
// pixel into a plain buffer of the caller's, Width() x Height() pixels
// `stride` apart, as 0x00BBGGRR. The caller checks its pixel limit on
// Width() x Height() before calling Decode, so nothing is allocated for
// pixels a limit refuses. Depth over 8 bits becomes round(v x 255 / max);
// alpha is laid over white. Failures are Exception with one line that names
// the format and gives the library's words; nothing is printed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/colour.h"

class WholeFileDecoder {
 public:
  virtual ~WholeFileDecoder() = default;
  // The grid Decode writes: the stored one when Orientation() is to be
  // applied after it, the shown one when the library turns the pixels.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // 1 to 8 (geometry/orientation.h), applied after Decode.
  int Orientation() const { return orientation_; }
  // The RGB profile, carried only when the pixels are the file's own (no alpha).
  const std::vector<std::uint8_t>& IccProfile() const { return profile_; }
  // "a WebP", for messages.
  virtual const char* FormatName() const = 0;
  virtual void Decode(Colour* to, std::ptrdiff_t stride) = 0;

 protected:
  int width_ = 0;
  int height_ = 0;
  int orientation_ = 1;
  std::vector<std::uint8_t> profile_;
};
