#include "icc_profile.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "imaging/big_endian.h"

namespace {

// Profiles run to a few hundred kilobytes at most; a chunk that inflates to
// more is taken as hostile and left behind.
constexpr std::size_t kMaxProfileBytes = 16u << 20;
constexpr std::size_t kHeaderBytes = 128;

}  // namespace

bool IsRgbIccProfile(std::span<const std::uint8_t> profile) {
  return profile.size() >= kHeaderBytes && LoadBigEndian32(profile.data()) == profile.size() &&
         std::memcmp(profile.data() + 36, "acsp", 4) == 0 &&
         std::memcmp(profile.data() + 16, "RGB ", 4) == 0;
}

std::vector<std::uint8_t> IccpChunkProfile(std::span<const std::uint8_t> chunk) {
  // A name of 1 to 79 bytes, its zero, the method byte.
  const auto nul = std::find(chunk.begin(), chunk.begin() + std::min<std::size_t>(chunk.size(), 80),
                             std::uint8_t{0});
  if (nul == chunk.end() || nul == chunk.begin() || nul + 1 == chunk.end() || nul[1] != 0) {
    return {};
  }
  const std::span<const std::uint8_t> compressed(nul + 2, chunk.end());
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = const_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  std::vector<std::uint8_t> profile;
  int status = Z_OK;
  while (status == Z_OK) {
    const std::size_t had = profile.size();
    if (had >= kMaxProfileBytes) break;
    profile.resize(std::min(kMaxProfileBytes, had + (64u << 10)));
    z.next_out = profile.data() + had;
    z.avail_out = static_cast<uInt>(profile.size() - had);
    status = inflate(&z, Z_NO_FLUSH);
    profile.resize(profile.size() - z.avail_out);
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END || !IsRgbIccProfile(profile)) return {};
  return profile;
}
