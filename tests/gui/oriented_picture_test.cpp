// A tagged picture opened in the window is shown as viewers show it: each of
// the eight Exif orientations of a JPEG (APP1) and a PNG (eXIf) puts the stored
// pixel the tag names at each shown place, presses count in the shown pixels,
// and Ctrl+S writes the block of the turned picture, with the picture's RGB
// profile, as swivlet-rotate writes it.
#include <fstream>

#include "form_fixture.h"
#include "geometry/angle_factors.h"
#include "geometry/orientation.h"
#include "geometry/press.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "imaging/read/picture_file.h"
#include "picture_files.h"
#include "tests/support/tagged_formats.h"

namespace {

using OrientationCase = std::tuple<int, TaggedFormat>;

class OrientedOpen : public ShownForm, public ::testing::WithParamInterface<OrientationCase> {
 protected:
  void SetUp() override {
    ShownForm::SetUp();
    dir = FreshDirectory("oriented-open");
  }
  void TearDown() override {
    ShownForm::TearDown();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

TEST_P(OrientedOpen, ShowsTheTurnedPictureAndSavesItsBlockWithTheProfile) {
  const auto& [orientation, format] = GetParam();
  const Bytes plain = format.picture();
  const TagBytes profile = TestProfile("RGB ", static_cast<std::uint8_t>(orientation));
  const bool jpeg = std::string(format.name) == "jpeg";
  const Bytes tagged =
      jpeg ? WithJpegProfile(format.tagged(plain, orientation), profile)
           : WithPngProfile(WithoutPngChunk(format.tagged(plain, orientation), "sRGB"), profile);
  const std::string path = (dir / (std::string("tagged.") + format.name)).string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(tagged.data()),
             static_cast<std::streamsize>(tagged.size()));
  form->OpenPicture(path);
  ASSERT_TRUE(dialogs->shown.empty()) << dialogs->shown[0].text;

  // The turned picture, one stored pixel at a time.
  RasterPicture stored = ReadPictureBytes(plain);
  const OrientationMap map(orientation, stored.Width(), stored.Height());
  RasterSurface turned(map.ShownWidth(), map.ShownHeight());
  for (int y = 0; y < turned.Height(); ++y) {
    for (int x = 0; x < turned.Width(); ++x) {
      const PixelPlace s = map.StoredPixel({x, y});
      turned.SetPixel(x, y, stored.Bitmap().Pixel(s.x, s.y));
    }
  }
  ASSERT_EQ(form->Image1->Picture.Width(), turned.Width());
  ASSERT_EQ(form->Image1->Picture.Height(), turned.Height());
  const QRect at = form->ImageRect(*form->Image1);
  for (int y = 0; y < turned.Height(); y += 3) {
    for (int x = 0; x < turned.Width(); x += 3) {
      ASSERT_EQ(ClientPixel(at.left() + x, at.top() + y), turned.Pixel(x, y)) << x << "," << y;
    }
  }

  // Presses in the shown pixels, "rotate", Ctrl+S.
  const int x1 = 4, y1 = 6, x2 = 20, y2 = 12;
  Click(Qt::LeftButton, OnPicture(x1, y1));
  Click(Qt::LeftButton, OnPicture(x2, y2));
  EXPECT_EQ(SecondPoint.y, static_cast<float>(turned.Height() - y2));
  form->btnRotate->click();
  dialogs->fileToSave = (dir / "saved.png").string();
  QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(dialogs->shown.empty()) << dialogs->shown[0].text;

  const AngleFactors f = DeriveAngleFactors(SinglePi);
  const Rotation r = RotationFromEdge(PointFromPress(x1, y1, turned.Height()),
                                      PointFromPress(x2, y2, turned.Height()), f.radToDeg);
  RasterSurface block(2 * r.N + 1, 2 * r.N + 1);
  RasterPicture picture(std::move(turned));
  DrawRotatedBlockReference(block, picture, r.centre.x, r.centre.y, r.N, r.angle, f.degToRad);
  const std::string want = (dir / "want.png").string();
  WriteBlockFile(want, BlockFormat::Png, block, {.iccProfile = profile});
  EXPECT_TRUE(Slurp(dialogs->fileToSave) == Slurp(want)) << "the saved file differs";
  EXPECT_EQ(PictureReader(dialogs->fileToSave).IccProfile(), profile);
}

INSTANTIATE_TEST_SUITE_P(EightTags, OrientedOpen,
                         testing::Combine(testing::Range(1, 9), testing::ValuesIn(kTaggedFormats)),
                         [](const testing::TestParamInfo<OrientationCase>& info) {
                           return std::string(std::get<1>(info.param).name) +
                                  std::to_string(std::get<0>(info.param));
                         });

}  // namespace
