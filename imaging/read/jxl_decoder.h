// A JPEG XL picture (a bare codestream or the container) through libjxl:
// the basic info and the colour encoding are read when the decoder is made,
// the first frame's pixels by one whole decode. The codestream's orientation
// is reported, not applied by the library, so that it is applied once, as
// for a JPEG's Exif orientation; the profile is the ICC profile the pixels
// are in when the file carries one. Samples over 8 bits come as libjxl's
// 16-bit output and become round(v x 255 / 65535).
#pragma once
#include <memory>
#include <span>

#include "whole_decoder.h"

class JxlFileDecoder : public WholeFileDecoder {
 public:
  // `file` must outlive the decoder.
  explicit JxlFileDecoder(std::span<const std::uint8_t> file);
  ~JxlFileDecoder() override;
  const char* FormatName() const override { return "a JPEG XL"; }
  void Decode(Colour* to, std::ptrdiff_t stride) override;

  // Whether the bytes begin with a JPEG XL signature.
  static bool Sniff(std::span<const std::uint8_t> first);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
