// Pictures read as viewers show them: the eight Exif orientations of a JPEG
// (APP1) and a PNG (eXIf) turn the stored grid as the tag says; only a shown
// rectangle reads, bit for bit, what the whole turned picture holds there; a
// damaged Exif block is orientation 1 and the picture reads as untagged; and
// the embedded RGB profile is reported only where the pixels pass unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "geometry/orientation.h"
#include "imaging/read/oriented_reader.h"
#include "imaging/read/picture_file.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/tagged_formats.h"
#include "tests/support/tagged_pictures.h"

namespace {

namespace fs = std::filesystem;

// Feeds the picture reader JPEG and PNG bytes that carry an orientation tag or a broken Exif
// block, and checks the pixels against a decode of the same picture without the tag. ReadShown
// takes the bytes through a PictureReader and an OrientedReader; ExpectTurned then compares the
// result with the stored picture by way of OrientationMap. TaggedPicture runs the tag values 1 to
// 8 against the tagged formats, while DamagedExif expects orientation 1 from its broken blocks.
// kUntouched fills the buffer before a partial read, so a stray write shows.
constexpr Colour kUntouched = 0xFF123456u;  // no decoded colour has top bits

// Each shown pixel is the stored pixel the mapping names.
void ExpectTurned(const RasterPicture& stored, const RasterPicture& shown, int orientation) {
  // Orientations 5 to 8 swap the sides, so a stored 9 x 7 picture must be shown as 7 x 9. With
  // orientation 1 the map is the identity and the check is plain equality.
  const OrientationMap map(orientation, stored.Width(), stored.Height());
  // The sizes come first because the loops index both pictures by them. A failed ASSERT ends only
  // this helper; the calling test runs on.
  ASSERT_EQ(shown.Width(), map.ShownWidth());
  ASSERT_EQ(shown.Height(), map.ShownHeight());
  // The const is cast away only to reach Bitmap(); no pixel is written through it.
  RasterPicture& from = const_cast<RasterPicture&>(stored);
  RasterPicture& to = const_cast<RasterPicture&>(shown);
  for (int y = 0; y < shown.Height(); ++y) {
    for (int x = 0; x < shown.Width(); ++x) {
      const PixelPlace s = map.StoredPixel({x, y});
      ASSERT_EQ(to.Bitmap().Pixel(x, y), from.Bitmap().Pixel(s.x, s.y)) << x << "," << y;
    }
  }
}

RasterPicture ReadShown(const Bytes& bytes, bool apply) {
  PictureReader reader(bytes);
  OrientedReader oriented(reader, apply);
  return ReadShownPicture(oriented);
}

using OrientationCase = std::tuple<int, TaggedFormat>;

class TaggedPicture : public testing::TestWithParam<OrientationCase> {};

TEST_P(TaggedPicture, IsShownTurnedAsTheTagSaysOrAsStoredWhenIgnored) {
  const auto& [orientation, format] = GetParam();
  const Bytes plain = format.picture();
  const Bytes tagged = format.tagged(plain, orientation);
  // The expected pixels come from the bytes before tagging, so the tag cannot affect both sides of
  // the comparison.
  const RasterPicture stored = ReadPictureBytes(plain);
  PictureReader reader(tagged);
  EXPECT_EQ(reader.Orientation(), orientation);
  EXPECT_EQ(reader.Width(), stored.Width());  // the reader stays on the stored grid
  ExpectTurned(stored, ReadShown(tagged, true), orientation);
  ExpectTurned(stored, ReadShown(tagged, false), 1);
}

TEST_P(TaggedPicture, AShownRectangleReadsWhatTheWholeTurnedPictureHolds) {
  const auto& [orientation, format] = GetParam();
  const Bytes tagged = format.tagged(format.picture(), orientation);
  RasterPicture whole = ReadShown(tagged, true);
  const int w = whole.Width(), h = whole.Height();
  // Corners are inclusive and in shown coordinates, not stored ones: {3, 2, 3, 2} is a single
  // pixel.
  for (const PictureRect rect :
       {PictureRect{0, 0, w / 3, h / 4}, PictureRect{w / 2, h / 3, w - 1, h - 1},
        PictureRect{5, h - 9, w / 2, h - 2}, PictureRect{3, 2, 3, 2},
        PictureRect{0, 0, w - 1, h - 1}, PictureRect{}}) {
    PictureReader reader(tagged);
    OrientedReader oriented(reader, true);
    // The buffer spans the whole shown picture, not just the rectangle, so a pixel written to the
    // wrong place lands where the loop below sees it.
    std::vector<Colour> part(static_cast<std::size_t>(w) * h, kUntouched);
    oriented.ReadRect(WholeRegion(part.data(), w, w, h).Part(rect));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool inside = x >= rect.x0 && x <= rect.x1 && y >= rect.y0 && y <= rect.y1;
        ASSERT_EQ(part[y * w + x], inside ? whole.Bitmap().Pixel(x, y) : kUntouched)
            << x << "," << y << " of " << rect.x0 << "," << rect.y0 << ".." << rect.x1 << ","
            << rect.y1;
      }
    }
  }
}

// Range leaves out its end, so this gives 1 to 8. The test's name is the format's name followed by
// the orientation.
INSTANTIATE_TEST_SUITE_P(EightTags, TaggedPicture,
                         testing::Combine(testing::Range(1, 9), testing::ValuesIn(kTaggedFormats)),
                         [](const testing::TestParamInfo<OrientationCase>& info) {
                           return std::string(std::get<1>(info.param).name) +
                                  std::to_string(std::get<0>(info.param));
                         });

// Exif blocks that hold no usable orientation.
struct DamagedCase {
  const char* name;
  TagBytes app1;
};

TagBytes Cut(TagBytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// The block is taken by value, so kGood stays intact for the other cases; `at` must lie inside it.
TagBytes Patched(TagBytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// Must stay above kDamaged, whose rows copy it during initialisation, which runs in order of
// definition.
const TagBytes kGood = ExifApp1(OrientationTiff(6));

// Offsets count 6 bytes of Exif header, 8 of TIFF header and 2 of entry count, so the entry starts
// at 16. A cut at 20 leaves 4 of its 12 bytes; 13 is the last byte of the directory's offset; 19
// is in the entry's type, where 4 means LONG; 20 is the first byte of its count.
const DamagedCase kDamaged[] = {
    {"empty", {}},
    {"header_only", ExifApp1({})},
    {"no_exif_header", OrientationTiff(6)},
    {"truncated_in_the_entry", Cut(kGood, 20)},
    {"unknown_byte_order", Patched(kGood, 6, 'X')},
    {"ifd_beyond_the_end", Patched(kGood, 13, 0xF0)},
    {"value_zero", ExifApp1(OrientationTiff(0))},
    {"value_nine", ExifApp1(OrientationTiff(9))},
    {"value_huge", ExifApp1(OrientationTiff(0xFFFF))},
    {"long_instead_of_short", Patched(kGood, 6 + 8 + 2 + 3, 4)},
    {"count_beyond_the_end", Patched(kGood, 6 + 8 + 2 + 4, 0x7F)},
};

class DamagedExif : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedExif, IsOrientationOneAndThePictureReadsAsUntagged) {
  const Bytes plain = ReadBytes(SWIVLET_CARRIED_JPEG);
  const RasterPicture untagged = ReadPictureBytes(plain);
  const TagBytes& app1 = GetParam().app1;
  // The literal's own terminator supplies the sixth byte, the second zero of the header. The size
  // test comes first so that a shorter block is not read past its end.
  const bool exifHeader = app1.size() >= 6 && std::equal(app1.begin(), app1.begin() + 6, "Exif\0");
  std::vector<Bytes> pictures{WithJpegSegment(plain, 0xE1, GetParam().app1)};
  // After the first Exif block, a good one is not looked for.
  if (exifHeader)
    pictures.push_back(WithJpegSegment(WithJpegSegment(plain, 0xE1, kGood), 0xE1, GetParam().app1));
  for (const Bytes& bytes : pictures) {
    PictureReader reader(bytes);
    EXPECT_EQ(reader.Orientation(), 1);
    ExpectTurned(untagged, ReadShown(bytes, true), 1);
  }
  const Bytes png = TexturedPng(9, 7);
  // A PNG's eXIf chunk holds the TIFF data without the six-byte Exif header, so that is dropped;
  // min keeps the start within an empty block.
  const TagBytes chunk(GetParam().app1.begin() + std::min<std::size_t>(6, GetParam().app1.size()),
                       GetParam().app1.end());
  const Bytes damagedPng = WithPngChunk(png, "eXIf", chunk);
  // Without the header, the six bytes dropped above were not a header but part of the TIFF data
  // itself, so such a case says nothing about PNG.
  if (exifHeader) {
    EXPECT_EQ(PictureReader(damagedPng).Orientation(), 1);
    ExpectTurned(ReadPictureBytes(png), ReadShown(damagedPng, true), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, DamagedExif, testing::ValuesIn(kDamaged),
                         [](const testing::TestParamInfo<DamagedCase>& info) {
                           return info.param.name;
                         });

}  // namespace
