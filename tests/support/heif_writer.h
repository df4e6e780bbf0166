// HEIF files made with libheif's own encoder for the tests: a picture stored
// with irot/imir boxes for an orientation (as libheif writes them for
// heif_encoding_options::image_orientation), and optionally an Exif block
// whose orientation tag disagrees. For test targets that link libheif.
#pragma once
#include <libheif/heif.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/raster_surface.h"

// Writes `picture` losslessly as HEIC to `path`; false on any failure.
inline bool WriteOrientedHeif(const std::string& path, const RasterSurface& picture,
                              int orientation, const std::vector<std::uint8_t>& exif = {}) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* image = nullptr;
  bool ok =
      heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
          heif_error_Ok &&
      heif_image_create(picture.Width(), picture.Height(), heif_colorspace_RGB,
                        heif_chroma_interleaved_RGB, &image)
              .code == heif_error_Ok &&
      heif_image_add_plane(image, heif_channel_interleaved, picture.Width(), picture.Height(), 8)
              .code == heif_error_Ok;
  if (ok) {
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < picture.Height(); ++y) {
      for (int x = 0; x < picture.Width(); ++x) {
        const Colour c = picture.Pixel(x, y);
        for (int k = 0; k < 3; ++k) plane[y * stride + 3 * x + k] = (c >> (8 * k)) & 0xFF;
      }
    }
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = static_cast<heif_orientation>(orientation);
    heif_image_handle* handle = nullptr;
    ok = heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok;
    heif_encoding_options_free(options);
    if (ok && !exif.empty()) {
      ok = heif_context_add_exif_metadata(context, handle, exif.data(),
                                          static_cast<int>(exif.size()))
               .code == heif_error_Ok;
    }
    if (handle != nullptr) heif_image_handle_release(handle);
    ok = ok && heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
  }
  if (image != nullptr) heif_image_release(image);
  if (encoder != nullptr) heif_encoder_release(encoder);
  heif_context_free(context);
  return ok;
}
