#include "heif_decoder.h"

#include <algorithm>
#include <string>

#include <libheif/heif.h>

#include "decoded_samples.h"
#include "icc_profile.h"
#include "imaging/exception.h"
#include "library_text.h"

namespace {

// libheif's own default limit on a side.
constexpr int kLibheifSideLimit = 32768;

void Check(const heif_error& error) {
  if (error.code != heif_error_Ok) {
    throw Exception("corrupt or unsupported HEIF data (" + LibraryText(error.message) + ")");
  }
}

// Plugins load at the first heif_init; it is counted, so it is called once
// for the life of the program and never undone.
void InitOnce() {
  static const bool done = [] {
    heif_init(nullptr);
    return true;
  }();
  (void)done;
}

}  // namespace

struct HeifFileDecoder::State {
  ~State() {
    if (handle != nullptr) heif_image_handle_release(handle);
    if (context != nullptr) heif_context_free(context);
  }
  heif_context* context = nullptr;
  heif_image_handle* handle = nullptr;
};

bool HeifFileDecoder::Sniff(std::span<const std::uint8_t> first) {
  if (first.size() < 12) return false;
  InitOnce();
  return heif_check_filetype(first.data(), static_cast<int>(first.size())) ==
         heif_filetype_yes_supported;
}

HeifFileDecoder::HeifFileDecoder(std::span<const std::uint8_t> file)
    : state_(std::make_unique<State>()) {
  InitOnce();
  state_->context = heif_context_alloc();
  if (state_->context == nullptr) throw Exception("out of memory for a HEIF context");
  // Grid tiles are decoded on the calling thread: the batch runs many reads
  // at once and sizes its own threads.
  heif_context_set_max_decoding_threads(state_->context, 0);
  Check(heif_context_read_from_memory_without_copy(state_->context, file.data(), file.size(),
                                                   nullptr));
  Check(heif_context_get_primary_image_handle(state_->context, &state_->handle));
  width_ = heif_image_handle_get_width(state_->handle);
  height_ = heif_image_handle_get_height(state_->handle);
  if (width_ <= 0 || height_ <= 0) throw Exception("HEIF picture without a size");
  // What libheif builds while decoding (an overlay's canvas, a grid's
  // output, a coded frame) is sized by fields of its own, not by the size
  // just read, which the caller's limit checks. Coded frames are padded to
  // whole coding units and grids to whole tiles before the crop, so each side
  // may be up to twice the larger declared side and a tile more: a few
  // bytes that declare a huge canvas cannot allocate it.
  heif_context_set_maximum_image_size_limit(
      state_->context, std::min(kLibheifSideLimit, 2 * std::max(width_, height_) + 1024));
  bits_ = heif_image_handle_get_luma_bits_per_pixel(state_->handle);
  if (bits_ < 1 || bits_ > 16) bits_ = 8;
  alpha_ = heif_image_handle_has_alpha_channel(state_->handle) != 0;
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(state_->handle);
  if (!alpha_ && (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC)) {
    std::vector<std::uint8_t> profile(heif_image_handle_get_raw_color_profile_size(state_->handle));
    if (!profile.empty() &&
        heif_image_handle_get_raw_color_profile(state_->handle, profile.data()).code ==
            heif_error_Ok &&
        IsRgbIccProfile(profile)) {
      profile_ = std::move(profile);
    }
  }
}

HeifFileDecoder::~HeifFileDecoder() = default;

void HeifFileDecoder::Decode(Colour* to, std::ptrdiff_t stride) {
  const bool deep = bits_ > 8;
  const heif_chroma chroma =
      deep ? (alpha_ ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
           : (alpha_ ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  heif_image* image = nullptr;
  Check(heif_decode_image(state_->handle, &image, heif_colorspace_RGB, chroma, nullptr));
  const std::unique_ptr<heif_image, void (*)(const heif_image*)> held(image, heif_image_release);
  if (heif_image_get_width(image, heif_channel_interleaved) != width_ ||
      heif_image_get_height(image, heif_channel_interleaved) != height_) {
    throw Exception("corrupt HEIF data (the decoded picture is not of its declared size)");
  }
  int rowBytes = 0;
  const std::uint8_t* plane =
      heif_image_get_plane_readonly(image, heif_channel_interleaved, &rowBytes);
  if (plane == nullptr) throw Exception("corrupt HEIF data (no pixels decoded)");
  const int channels = alpha_ ? 4 : 3;
  const int range = deep ? heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved) : 8;
  const std::uint32_t max = (1u << (range < 1 || range > 16 ? 16 : range)) - 1u;
  const bool premultiplied = alpha_ && heif_image_is_premultiplied_alpha(image) != 0;
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* p = plane + static_cast<std::ptrdiff_t>(y) * rowBytes;
    Colour* row = to + y * stride;
    for (int x = 0; x < width_; ++x) {
      std::uint8_t v[4] = {0, 0, 0, 255};
      for (int c = 0; c < channels; ++c, p += deep ? 2 : 1) {
        v[c] = deep ? ScaledSample(std::min<std::uint32_t>(p[0] | p[1] << 8, max), max) : p[0];
      }
      if (premultiplied) {
        for (int c = 0; c < 3; ++c)
          v[c] = static_cast<std::uint8_t>(std::min(255, v[c] + 255 - v[3]));
        row[x] = RgbColour(v[0], v[1], v[2]);
      } else {
        row[x] = RgbaOverWhite(v[0], v[1], v[2], v[3]);
      }
    }
  }
}
