// A read told to stop (PictureReader::StopWhen) ends at the first look that
// says so, with Exception("stopped"): inside the Start of a progressive JPEG
// (its scans) and of a PNG (its inflating), and between the lines of a
// baseline JPEG and the bands of a TIFF. Nothing asks again after that look,
// and no row is handed out after it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "imaging/exception.h"
#include "imaging/read/picture_file.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/png_writer.h"
#include "tests/support/tiff_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A sample that deflate cannot shrink: a hash of its place.
std::uint8_t Noise(std::uint32_t k) {
  k = (k ^ (k >> 16)) * 0x45D9F3Bu;
  k = (k ^ (k >> 16)) * 0x45D9F3Bu;
  return static_cast<std::uint8_t>(k ^ (k >> 16));
}

// Baseline, or progressive: the DC of all three components, then each
// component's AC coefficients in two bands.
Bytes NoisyJpeg(bool progressive) {
  JpegToWrite p;
  p.width = p.height = 64;
  for (std::uint32_t k = 0; k < 64 * 64 * 3; ++k) p.samples.push_back(Noise(k));
  if (progressive) {
    jpeg_scan_info dc{};
    dc.comps_in_scan = 3;
    for (int c = 0; c < 3; ++c) dc.component_index[c] = c;
    p.scanScript.push_back(dc);
    for (int c = 0; c < 3; ++c) {
      for (const auto& [from, to] : {std::pair{1, 5}, std::pair{6, 63}}) {
        jpeg_scan_info ac{};
        ac.comps_in_scan = 1;
        ac.component_index[0] = c;
        ac.Ss = from;
        ac.Se = to;
        p.scanScript.push_back(ac);
      }
    }
  }
  return WriteJpeg(p);
}

// Tall enough for several of the reader's bands of rows, so a stop can come
// between the rows.
Bytes NoisyPng() {
  PngToWrite p;
  p.width = 512;
  p.height = 6000;
  p.sample = [](std::uint32_t x, std::uint32_t y) { return Noise(y * 512 + x); };
  return WritePng(p);
}

Bytes StrippedTiff() {
  TiffToWrite p;
  p.width = 40;
  p.height = 64;
  p.rowsPerStrip = 7;
  p.sample = [](int x, int y, int s) { return static_cast<unsigned>(x * 3 + y * 5 + s) & 0xFF; };
  return WriteTiff(p);
}

struct StopCase {
  const char* name;
  std::function<Bytes()> make;
  bool inStart;  // the looks to stop at come before the first row
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

struct CountedRead {
  int looks = 0;
  int looksInStart = 0;
  int rows = 0;         // handed out
  int rowsAtStop = -1;  // handed out when a look first said stop
  std::string error;
};

// Reads the picture whole, a row at a time; the look numbered `stopAt` (from
// 1) and every later one say stop, none with 0.
CountedRead ReadCounting(const Bytes& bytes, int stopAt) {
  PictureReader reader(bytes);
  CountedRead run;
  reader.StopWhen([&] {
    ++run.looks;
    if (stopAt == 0 || run.looks < stopAt) return false;
    if (run.rowsAtStop < 0) run.rowsAtStop = run.rows;
    return true;
  });
  std::vector<Colour> row(static_cast<std::size_t>(reader.Width()));
  try {
    reader.Start();
    run.looksInStart = run.looks;
    for (int y = 0; y < reader.Height(); ++y, ++run.rows) {
      reader.ReadRows(row.data(), reader.Width(), 1);
    }
    reader.Finish();
  } catch (const Exception& e) {
    run.error = e.Message();
  }
  return run;
}

class StopLooks : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopLooks, EndTheReadAtTheFirstThatSaysSo) {
  const Bytes bytes = GetParam().make();
  const CountedRead whole = ReadCounting(bytes, 0);
  ASSERT_EQ(whole.error, "");
  const int first = GetParam().inStart ? 1 : whole.looksInStart + 1;
  const int last = GetParam().inStart ? whole.looksInStart : whole.looks;
  ASSERT_GE(last - first, 2) << "too few looks there to stop among them";
  const int stopAt = (first + last) / 2;

  const CountedRead stopped = ReadCounting(bytes, stopAt);
  EXPECT_EQ(stopped.error, "stopped");
  EXPECT_EQ(stopped.looks, stopAt);
  EXPECT_EQ(stopped.rows, stopped.rowsAtStop);
  if (GetParam().inStart) {
    EXPECT_EQ(stopped.rows, 0);
  } else {
    EXPECT_GT(stopped.rows, 0);
    EXPECT_LT(stopped.rows, whole.rows);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StopLooks,
    ::testing::Values(StopCase{"progressive_jpeg", [] { return NoisyJpeg(true); }, true},
                      StopCase{"baseline_jpeg", [] { return NoisyJpeg(false); }, false},
                      StopCase{"png", NoisyPng, false},
                      StopCase{"tiff_strips", StrippedTiff, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
