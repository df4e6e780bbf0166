// The carried JPEG stream has the stated structure, marker by marker, and the
// program carries it in the stated payload.
#include <gtest/gtest.h>

#include "Swivlet0/carried_picture.h"
#include "tests/support/jpeg_fixtures.h"

namespace {

std::vector<std::uint8_t> Markers(const std::vector<Segment>& segments) {
  std::vector<std::uint8_t> markers;
  for (const Segment& s : segments) markers.push_back(s.marker);
  return markers;
}

Bytes Body(const Bytes& jpeg, const Segment& s) {
  return Bytes(jpeg.begin() + s.offset + 4, jpeg.begin() + s.offset + s.size);
}

TEST(CarriedStream, HasTheStatedSegmentsInOrder) {
  const Bytes jpeg = CarriedJpeg();
  const auto segments = SegmentsUpToScan(jpeg);
  // SOI, two DQT, SOF0, four DHT, SOS: no APPn, no COM, no DRI.
  EXPECT_EQ(Markers(segments),
            (std::vector<std::uint8_t>{0xD8, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));
  ASSERT_EQ(segments.size(), 9u);

  // Two 8-bit quantisation tables, numbers 0 and 1.
  EXPECT_EQ(Body(jpeg, segments[1]).size(), 65u);
  EXPECT_EQ(Body(jpeg, segments[1])[0], 0x00);
  EXPECT_EQ(Body(jpeg, segments[2])[0], 0x01);

  // Baseline frame: 8-bit, 278 lines of 199, components 1 (2x2, table 0),
  // 2 and 3 (1x1, table 1).
  EXPECT_EQ(Body(jpeg, segments[3]),
            (Bytes{8, 0x01, 0x16, 0x00, 0xC7, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));

  // One scan of all three components, 0 to 63, no successive approximation.
  EXPECT_EQ(Body(jpeg, segments[8]), (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));

  // Entropy-coded data up to the final EOI, with no marker inside.
  const std::size_t data = segments[8].offset + segments[8].size;
  ASSERT_GE(jpeg.size(), data + 2);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
  for (std::size_t k = data; k + 2 < jpeg.size(); ++k) {
    if (jpeg[k] == 0xFF) {
      ASSERT_EQ(jpeg[k + 1], 0x00) << "marker inside the scan at " << k;
    }
  }
  EXPECT_GE(jpeg.size(), 19000u);
  EXPECT_LE(jpeg.size(), 20500u);
}

// cjpeg without optimisation writes the example tables of T.81 Annex K.3; the
// carried stream's four tables must be those, as classes DC 0, AC 0, DC 1, AC 1.
TEST(CarriedStream, HuffmanTablesAreTheStandardOnes) {
  const auto dir = FreshDirectory("huffman");
  const Bytes standard = ReadBytes(MakeJpeg(dir, "standard", 16, 16, false, "-baseline"));
  std::filesystem::remove_all(dir);
  const Bytes jpeg = CarriedJpeg();
  const auto tablesOf = [](const Bytes& stream) {
    std::vector<Bytes> tables;
    for (const Segment& s : SegmentsUpToScan(stream))
      if (s.marker == 0xC4) tables.push_back(Body(stream, s));
    return tables;
  };
  const auto ours = tablesOf(jpeg);
  ASSERT_EQ(ours.size(), 4u);
  EXPECT_EQ(ours, tablesOf(standard));
  EXPECT_EQ(ours[0][0], 0x00);
  EXPECT_EQ(ours[1][0], 0x10);
  EXPECT_EQ(ours[2][0], 0x01);
  EXPECT_EQ(ours[3][0], 0x11);
}

TEST(CarriedStream, TheProgramCarriesItInItsPayload) {
  const auto payload = CarriedPicturePayload();
  EXPECT_EQ(Bytes(payload.begin(), payload.end()), Payload("TJPEGImage", CarriedJpeg()));
}

}  // namespace
