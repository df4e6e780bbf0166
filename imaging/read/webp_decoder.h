// A WebP picture (lossy, lossless, with or without alpha) through libwebp:
// the size and flags from the bitstream's header (WebPGetFeatures), the
// Exif orientation and ICCP profile from the container's chunks (libwebp's
// demuxer), the pixels from one whole decode. An animation is refused.
#pragma once
#include <span>

#include "whole_decoder.h"

class WebpFileDecoder : public WholeFileDecoder {
 public:
  // Reads the header and the metadata; `file` must outlive the decoder.
  explicit WebpFileDecoder(std::span<const std::uint8_t> file);
  const char* FormatName() const override { return "a WebP"; }
  void Decode(Colour* to, std::ptrdiff_t stride) override;

 private:
  std::span<const std::uint8_t> file_;
  bool alpha_ = false;
};
