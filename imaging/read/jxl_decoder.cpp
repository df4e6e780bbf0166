/*
 * Drives one libjxl decoder through its events in two stages that share State. The constructor
 * pulls events up to the colour encoding and settles size, orientation and profile; Decode carries
 * on from that point to the first full image and lays its samples over white. The decoder is not
 * rewound, so a second Decode would not give the same picture again. Failures leave as an
 * Exception.
 */
#include "jxl_decoder.h"

#include <string>
#include <vector>

#include <jxl/decode.h>

#include "decoded_samples.h"
#include "icc_profile.h"
#include "imaging/exception.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
  throw Exception("corrupt or truncated JPEG XL data (" + why + ")");
}

}  // namespace

// Held by a member built before the constructor's body runs, so the library's decoder is destroyed
// even when that body throws.
struct JxlFileDecoder::State {
  ~State() {
    if (decoder != nullptr) JxlDecoderDestroy(decoder);
  }
  // The next event past those the decoder handles by itself.
  JxlDecoderStatus Next() {
    const JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
    if (status == JXL_DEC_ERROR) Fail("the library refused the codestream");
    if (status == JXL_DEC_NEED_MORE_INPUT) Fail("the file ends early");
    return status;
  }
  JxlDecoder* decoder = nullptr;
  JxlBasicInfo info{};
};

bool JxlFileDecoder::Sniff(std::span<const std::uint8_t> first) {
  // A prefix too short to tell gives JXL_SIG_NOT_ENOUGH_BYTES and so counts as no match.
  const JxlSignature signature = JxlSignatureCheck(first.data(), first.size());
  return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

JxlFileDecoder::JxlFileDecoder(std::span<const std::uint8_t> file)
    : state_(std::make_unique<State>()) {
  JxlDecoder*& decoder = state_->decoder;
  decoder = JxlDecoderCreate(nullptr);
  if (decoder == nullptr) throw Exception("out of memory for a JPEG XL decoder");
  // Next stops at the subscribed events, so they are chosen before any input is processed.
  if (JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                             JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetKeepOrientation(decoder, JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(decoder, file.data(), file.size()) != JXL_DEC_SUCCESS) {
    Fail("the decoder could not be set up");
  }
  // The input is left open: with every byte given, the library's wish for
  // more is the file ending early, told by a status and not, as a closed
  // input's is, also printed on standard error.
  for (JxlDecoderStatus status; (status = state_->Next()) != JXL_DEC_COLOR_ENCODING;) {
    // The basic info comes ahead of the colour encoding, so info is filled once the loop ends.
    if (status == JXL_DEC_BASIC_INFO &&
        JxlDecoderGetBasicInfo(decoder, &state_->info) != JXL_DEC_SUCCESS) {
      Fail("no basic info");
    }
    if (status == JXL_DEC_SUCCESS || status == JXL_DEC_FULL_IMAGE) Fail("no colour encoding");
  }
  const JxlBasicInfo& info = state_->info;
  // The 32-bit sizes are capped at 2^30 to fit an int, which 3000000000 would not.
  width_ = static_cast<int>(std::min<std::uint32_t>(info.xsize, 1u << 30));
  height_ = static_cast<int>(std::min<std::uint32_t>(info.ysize, 1u << 30));
  if (info.orientation >= JXL_ORIENT_IDENTITY && info.orientation <= JXL_ORIENT_ROTATE_90_CCW) {
    orientation_ = static_cast<int>(info.orientation);
  }
  // An ICC profile in the file: the original's encoding cannot be told as a
  // named colour space.
  JxlColorEncoding named;
  std::size_t size = 0;
  // Grey pictures and those with alpha get no profile; of the named encoding only the call's
  // status is used.
  if (info.alpha_bits == 0 && info.num_color_channels == 3 &&
      JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                         &named) != JXL_DEC_SUCCESS &&
      JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) ==
          JXL_DEC_SUCCESS) {
    std::vector<std::uint8_t> profile(size);
    if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                       profile.data(), size) == JXL_DEC_SUCCESS &&
        IsRgbIccProfile(profile)) {
      profile_ = std::move(profile);
    }
  }
}

JxlFileDecoder::~JxlFileDecoder() = default;

void JxlFileDecoder::Decode(Colour* to, std::ptrdiff_t stride) {
  const JxlBasicInfo& info = state_->info;
  const bool deep = info.bits_per_sample > 8;
  const bool alpha = info.alpha_bits > 0;
  // Grey is 1, grey with alpha 2, RGB 3, RGBA 4; 16-bit RGBA thus takes 8 bytes a pixel, with rows
  // unpadded since the format's alignment is 0.
  const std::uint32_t channels = (info.num_color_channels == 1 ? 1 : 3) + (alpha ? 1 : 0);
  const JxlPixelFormat format{channels, deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_LITTLE_ENDIAN,
                              0};
  const std::size_t sampleBytes = deep ? 2 : 1;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * height_ * channels *
                                   sampleBytes);
  for (JxlDecoderStatus status; (status = state_->Next()) != JXL_DEC_FULL_IMAGE;) {
    if (status == JXL_DEC_SUCCESS) Fail("no frame");
    if (status != JXL_DEC_NEED_IMAGE_OUT_BUFFER) continue;
    std::size_t needed = 0;
    // Equal sizes keep the sample loop below inside the buffer, which the library has filled once
    // it reports the full image.
    if (JxlDecoderImageOutBufferSize(state_->decoder, &format, &needed) != JXL_DEC_SUCCESS ||
        needed != pixels.size() ||
        JxlDecoderSetImageOutBuffer(state_->decoder, &format, pixels.data(), pixels.size()) !=
            JXL_DEC_SUCCESS) {
      Fail("the pixels do not fit the declared size");
    }
  }
  const std::uint8_t* p = pixels.data();
  // Each call moves p on, so calls must follow the channel order; the bytes 0x34, 0x12 make
  // 0x1234, low byte first.
  auto sample = [&] {
    const std::uint8_t v = deep ? ScaledSample(p[0] | p[1] << 8, 65535) : p[0];
    p += sampleBytes;
    return v;
  };
  for (int y = 0; y < height_; ++y) {
    // The stride counts Colours, not bytes.
    Colour* row = to + y * stride;
    for (int x = 0; x < width_; ++x) {
      const std::uint8_t r = sample();
      // Grey repeats its one sample, leaving p at the alpha if there is one.
      const std::uint8_t g = channels >= 3 ? sample() : r;
      const std::uint8_t b = channels >= 3 ? sample() : r;
      const std::uint8_t a = alpha ? sample() : 255;
      row[x] = RgbaOverWhite(r, g, b, a);
    }
  }
}
