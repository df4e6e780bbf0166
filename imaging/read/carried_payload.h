// The picture payload the programs carry: the window's stored picture, also
// what swivlet-rotate straightens without --picture. Its bytes are made at
// build time from Swivlet0/assets/carried_picture.jpg (embed_payload.cmake).
#pragma once
#include <cstdint>
#include <span>

std::span<const std::uint8_t> CarriedPicturePayload();
