/*
 * Keeps a JPEG as its undecoded bytes plus header, and decodes through a sink that writes
 * canvas-format rows when pixels are first needed.
 */
#include "jpeg_image.h"

#include <cstring>

#include "imaging/exception.h"
#include "imaging/read/picture_payload.h"

namespace {

// Decoded lines straight into a canvas-format image.
class ImageSink final : public JpegSink {
 public:
  void Begin(int width, int height) override {
    image = QImage(width, height, kCanvasFormat);
    // QImage reports a failed allocation as a null image, not by throwing.
    if (image.isNull()) throw EOutOfResources();
  }
  void Line(int row, const std::uint8_t* rgb) override {
    auto* to = image.scanLine(row);
    for (int x = 0; x < image.width(); ++x, rgb += 3, to += 4) {
      std::memcpy(to, rgb, 3);
      to[3] = 0xFF;
    }
  }
  QImage image;
};

}  // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::ReadData(ByteReader& reader) {
  const auto stream = ReadJpegStream(reader);
  data_.assign(stream.begin(), stream.end());
  // Dropped before the change is announced, so listeners asking for the size get the new header's,
  // not the old bitmap's.
  bitmap_.reset();
  header_ = !stream.empty() ? ReadJpegHeader(data_) : JpegHeader{};
  Changed();
}

int TJPEGImage::Width() const { return bitmap_ ? bitmap_->Width() : header_.width; }
int TJPEGImage::Height() const { return bitmap_ ? bitmap_->Height() : header_.height; }

const TBitmap& TJPEGImage::DecodedBitmap() {
  if (!bitmap_) {
    ImageSink sink;
    DecodeJpeg(data_, sink);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(std::move(sink.image));
    // Set only after the whole decode succeeded; a throw leaves it null and the next call decodes
    // again.
    bitmap_ = std::move(bitmap);
  }
  return *bitmap_;
}

void TJPEGImage::Draw(TCanvas& canvas, int x, int y) {
  if (Empty()) return;
  DecodedBitmap();
  bitmap_->Draw(canvas, x, y);
}
