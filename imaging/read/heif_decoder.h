// A HEIF picture (HEIC or AVIF) through libheif: the primary image, decoded
// whole with the file's own transformations (irot rotation, imir mirroring,
// clap cropping) applied by the library, so that Width and Height are the
// shown size and Orientation is 1: an Exif orientation inside the file
// describes the stored grid and is not applied a second time. The profile is
// the colr box's ICC profile; 10- and 12-bit samples become 8 bits as
// round(v x 255 / (2^bits - 1)).
#pragma once
#include <memory>
#include <span>

#include "whole_decoder.h"

class HeifFileDecoder : public WholeFileDecoder {
 public:
  // Reads the boxes and the primary image's header; `file` must outlive the
  // decoder.
  explicit HeifFileDecoder(std::span<const std::uint8_t> file);
  ~HeifFileDecoder() override;
  const char* FormatName() const override { return "a HEIF"; }
  void Decode(Colour* to, std::ptrdiff_t stride) override;

  // Whether the bytes begin as a HEIF or AVIF file does (the ftyp box).
  static bool Sniff(std::span<const std::uint8_t> first);

 private:
  struct State;
  std::unique_ptr<State> state_;
  int bits_ = 8;
  bool alpha_ = false;
};
