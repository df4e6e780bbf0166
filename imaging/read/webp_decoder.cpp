/*
 * Reads a WebP held in memory in two steps. The constructor takes the size and alpha flag from the
 * header, refuses an animation, then looks up the Exif and ICC chunks. Decode parses the same
 * bytes again later, so they must still be there, and leaves pixels blended over white in the
 * caller's buffer. A libwebp status other than OK becomes words in StatusText and an exception in
 * Fail.
 */
#include "webp_decoder.h"

#include <cstring>
#include <string>

#include <webp/decode.h>
#include <webp/demux.h>

#include "decoded_samples.h"
#include "exif_orientation.h"
#include "icc_profile.h"
#include "imaging/exception.h"

namespace {

std::string StatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
    default: return "status " + std::to_string(static_cast<int>(status));
  }
}

[[noreturn]] void Fail(const std::string& why) {
  throw Exception("corrupt or truncated WebP data (" + why + ")");
}

// The chunk `fourcc`'s contents, or empty when the container has none.
std::span<const std::uint8_t> Chunk(WebPDemuxer* demux, const char* fourcc) {
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) return {};
  // The demuxer does not copy the file, so the span points into the caller's own bytes and stays
  // valid after the iterator and the demuxer are released.
  const std::span<const std::uint8_t> bytes(chunk.chunk.bytes, chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return bytes;
}

int ExifOrientation(std::span<const std::uint8_t> exif) {
  // Writers differ on whether the chunk starts with JPEG's "Exif\0\0".
  static constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  // The length is compared first, so memcmp never reads past a chunk shorter than six bytes.
  if (exif.size() >= sizeof kExifHeader &&
      std::memcmp(exif.data(), kExifHeader, sizeof kExifHeader) == 0) {
    return ExifBlockOrientation(exif);
  }
  return ExifChunkOrientation(exif);
}

}  // namespace

WebpFileDecoder::WebpFileDecoder(std::span<const std::uint8_t> file) : file_(file) {
  WebPBitstreamFeatures features;
  if (const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &features);
      status != VP8_STATUS_OK) {
    Fail(StatusText(status));
  }
  if (features.has_animation) throw Exception("an animated WebP is not read");
  width_ = features.width;
  height_ = features.height;
  alpha_ = features.has_alpha != 0;
  // The demuxer parses only the container's chunk list, not the pixels.
  const WebPData data{file.data(), file.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  // On this path orientation_ keeps its default 1 and profile_ stays empty.
  if (demux == nullptr) return;  // a bare bitstream without chunks is still a picture
  orientation_ = ExifOrientation(Chunk(demux, "EXIF"));
  const std::span<const std::uint8_t> profile = Chunk(demux, "ICCP");
  if (!alpha_ && IsRgbIccProfile(profile)) profile_.assign(profile.begin(), profile.end());
  WebPDemuxDelete(demux);
}

void WebpFileDecoder::Decode(Colour* to, std::ptrdiff_t stride) {
  // RGBA bytes straight into the caller's 32-bit pixels, then each pixel
  // read back as bytes and laid over white in place.
  auto* bytes = reinterpret_cast<std::uint8_t*>(to);
  const std::size_t rowBytes = static_cast<std::size_t>(stride) * sizeof(Colour);
  // The last row needs only its pixels, not a full stride: width 3, height 2 and stride 4 give 16
  // * 1 + 12 = 28 bytes, not 32.
  const std::size_t size = rowBytes * static_cast<std::size_t>(height_ - 1) + 4u * width_;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) Fail("the library's version does not match");
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = bytes;
  config.output.u.RGBA.stride = static_cast<int>(rowBytes);
  config.output.u.RGBA.size = size;
  const VP8StatusCode status = WebPDecode(file_.data(), file_.size(), &config);
  // The pixels are external memory, so this frees only what libwebp allocated itself. It comes
  // before the status test so that a failed decode is covered too.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) Fail(StatusText(status));
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* p = bytes + y * rowBytes;
    Colour* row = to + y * stride;
    // p and row[x] are the same four bytes; the blend is computed from them before the store
    // replaces them.
    for (int x = 0; x < width_; ++x, p += 4) row[x] = RgbaOverWhite(p[0], p[1], p[2], p[3]);
  }
}
