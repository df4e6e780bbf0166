// TJPEGImage: a JPEG graphic. Keeps the stream's bytes as read and, from its
// header, the size, the greyscale flag and the several-scans flag; decodes on
// its first draw and keeps the decoded bitmap for every later draw.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap.h"
#include "graphic.h"
#include "imaging/read/byte_reader.h"
#include "imaging/read/jpeg_decoder.h"

class TJPEGImage final : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;

  // The graphic's own data in a picture payload: a 32-bit little-endian length
  // L, then L bytes of stream. The header is read when L > 0.
  void ReadData(ByteReader& reader);

  // The decoded bitmap's size once there is one, the header's before.
  int Width() const override;
  int Height() const override;
  bool Grayscale() const { return header_.greyscale; }
  bool SeveralScans() const { return header_.severalScans; }
  bool Decoded() const { return bitmap_ != nullptr; }
  const std::vector<std::uint8_t>& Data() const { return data_; }

  void Draw(TCanvas& canvas, int x, int y) override;
  ShownPixels Shown() override { return {DecodedBitmap().Image(), 1}; }
  // Decodes now if that has not happened yet; EJPEG if the library refuses.
  const TBitmap& DecodedBitmap();

 private:
  std::vector<std::uint8_t> data_;
  JpegHeader header_;
  std::unique_ptr<TBitmap> bitmap_;
};
