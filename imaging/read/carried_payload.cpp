#include "imaging/read/carried_payload.h"

// Generated at build time from the asset.
extern const std::uint8_t kCarriedPicturePayload[];
extern const std::size_t kCarriedPicturePayloadSize;

std::span<const std::uint8_t> CarriedPicturePayload() {
  return {kCarriedPicturePayload, kCarriedPicturePayloadSize};
}
