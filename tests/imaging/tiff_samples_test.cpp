// The fast path of a TIFF chunk's colours (8-bit interleaved RGB or grey, no
// alpha) gives the bits of the sample-by-sample routine, for every layout it
// takes and those it leaves to the routine.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imaging/read/tiff_samples.h"

namespace {

TEST(TiffSamples, TheFastPathGivesTheSampleBySampleBits) {
  struct Case {
    const char* what;
    int samples, colours, alpha;
    bool minIsWhite;
  };
  const Case cases[] = {
      {"RGB", 3, 3, -1, false},
      {"RGB and an extra sample", 4, 3, -1, false},
      {"grey", 1, 1, -1, false},
      {"grey and two extra samples", 3, 1, -1, false},
      {"RGBA (by sample)", 4, 3, 3, false},
      {"white-is-zero grey (by sample)", 1, 1, -1, true},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    for (const auto& [width, height] : {std::pair(1, 1), std::pair(37, 5), std::pair(256, 3)}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(width) + " x " +
                   std::to_string(height));
      TiffLayout layout;
      layout.samples = c.samples;
      layout.colours = c.colours;
      layout.alpha = c.alpha;
      layout.minIsWhite = c.minIsWhite;
      std::vector<std::uint8_t> bytes(TiffRowBytes(layout, width) * height);
      for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
      std::vector<Colour> fast(static_cast<std::size_t>(width) * height, 0xDEADBEEF);
      std::vector<Colour> plain(fast.size(), 0x12345678);
      TiffChunkColours(layout, {bytes.data()}, width, height, fast.data());
      TiffChunkColoursBySample(layout, {bytes.data()}, width, height, plain.data());
      EXPECT_EQ(fast, plain);
    }
  }
}

}  // namespace
