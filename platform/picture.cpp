/*
 * Owns the single graphic and forwards its changes to the picture's own listener.
 */
#include "picture.h"

#include <string>

#include "graphic_classes.h"
#include "imaging/read/byte_reader.h"
#include "imaging/read/picture_payload.h"

TPicture::~TPicture() = default;

int TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }
int TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  if (graphic_) graphic_->OnChange = [this] { Changed(); };
  Changed();
}

TBitmap& TPicture::Bitmap() {
  // Casting a null graphic gives null too, so an empty picture also gets a fresh bitmap.
  auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get());
  if (bitmap == nullptr) {
    auto fresh = std::make_unique<TBitmap>();
    bitmap = fresh.get();
    SetGraphic(std::move(fresh));
  }
  return *bitmap;
}

void TPicture::LoadFromPayload(std::span<const std::uint8_t> block) {
  ByteReader reader(block);
  const GraphicClass* graphicClass = FindGraphicClass(ReadPayloadClassName(reader));
  // The graphic reads its data before the hook is attached, so listeners hear of one change; if
  // reading throws, the old graphic stays.
  SetGraphic(graphicClass ? graphicClass->read(reader) : nullptr);
}
