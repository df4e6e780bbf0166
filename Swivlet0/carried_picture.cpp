#include "carried_picture.h"

#include "platform/picture.h"

// Generated at build time from the asset (embed_payload.cmake).
extern const std::uint8_t kCarriedPicturePayload[];
extern const std::size_t kCarriedPicturePayloadSize;

std::span<const std::uint8_t> CarriedPicturePayload() {
  return {kCarriedPicturePayload, kCarriedPicturePayloadSize};
}

void LoadCarriedPicture(TPicture& picture) { picture.LoadFromPayload(CarriedPicturePayload()); }
