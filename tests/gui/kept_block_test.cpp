// The block that "rotate" painted last, given back whole: Ctrl+S writes what
// swivlet-rotate writes for the same picture and presses, Ctrl+C puts the
// same pixels on the clipboard, Ctrl+Shift+C the command line that writes
// them. Before any "rotate", and for a block over the limit, a short message
// says why there is nothing to give.
#include "Swivlet0/block_export.h"
#include "Swivlet0/rotate_command.h"
#include "form_fixture.h"
#include "geometry/angle_factors.h"
#include "geometry/press.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "imaging/read/picture_file.h"
#include "picture_files.h"
#include "platform/error_text.h"
#include "recording_clipboard.h"
#include "tests/support/jpeg_fixtures.h"

namespace {

class KeptBlockTest : public ShownForm {
 protected:
  void SetUp() override {
    ShownForm::SetUp();
    auto recorder = std::make_unique<RecordingClipboard>();
    clipboard = recorder.get();
    SetClipboard(std::move(recorder));
    dir = FreshDirectory("kept");
  }
  void TearDown() override {
    SetClipboard(nullptr);
    ShownForm::TearDown();
    std::filesystem::remove_all(dir);
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(Window(), key, modifiers);
  }
  // The diagonal of the carried picture: a 681 x 681 block, far larger than
  // the window shows.
  void RotateDiagonal() {
    Click(Qt::LeftButton, OnPicture(0, 0));
    Click(Qt::RightButton, OnPicture(198, 277));
    form->btnRotate->click();
  }

  RecordingClipboard* clipboard = nullptr;
  std::filesystem::path dir;
};

// What swivlet-rotate paints for the carried picture and the presses: its
// decoder, the per-sample formula.
RasterSurface ToolBlock(int x1, int y1, int x2, int y2) {
  RasterPicture picture = ReadPictureBytes(CarriedJpeg());
  const AngleFactors f = DeriveAngleFactors(SinglePi);
  const Rotation r = RotationFromEdge(PointFromPress(x1, y1, picture.Height()),
                                      PointFromPress(x2, y2, picture.Height()), f.radToDeg);
  RasterSurface block(2 * r.N + 1, 2 * r.N + 1);
  DrawRotatedBlockReference(block, picture, r.centre.x, r.centre.y, r.N, r.angle, f.degToRad);
  return block;
}

// The answer of Ctrl+S, Ctrl+C and Ctrl+Shift+C alike while nothing is kept.
const std::string kNoBlockYet = "No block yet: pick two points and press \"rotate\" first.";

struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class NothingKept : public KeptBlockTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(NothingKept, BeforeAnyRotateSaysThereIsNoBlockYet) {
  Click(Qt::LeftButton, OnPicture(10, 10));
  Click(Qt::LeftButton, OnPicture(100, 100));
  form->Button1->click();  // "test" keeps nothing
  dialogs->shown.clear();
  Key(GetParam().key, GetParam().modifiers);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].kind, ShownBox::kMessage);
  EXPECT_EQ(dialogs->shown[0].caption, "gui_tests");
  EXPECT_EQ(dialogs->shown[0].text, kNoBlockYet);
  EXPECT_TRUE(dialogs->fileDialogs.empty());
  EXPECT_FALSE(clipboard->image || clipboard->text);
}

INSTANTIATE_TEST_SUITE_P(Table, NothingKept,
                         ::testing::Values(KeyCase{"Save", Qt::Key_S, Qt::ControlModifier},
                                           KeyCase{"CopyImage", Qt::Key_C, Qt::ControlModifier},
                                           KeyCase{"CopyCommand", Qt::Key_C,
                                                   Qt::ControlModifier | Qt::ShiftModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

class SavedFormat : public KeptBlockTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SavedFormat, SaveWritesTheWholeBlockAsSwivletRotateDoes) {
  RotateDiagonal();
  dialogs->fileToSave = (dir / (std::string("block.") + GetParam())).string();
  Key(Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(dialogs->shown.empty()) << dialogs->shown[0].text;
  ASSERT_EQ(dialogs->fileDialogs.size(), 1u);
  EXPECT_EQ(dialogs->fileDialogs[0].find("PNG picture (*.png);;PPM picture (*.ppm)"),
            std::string("Save the block | ").size());
  const std::string written = Slurp(dialogs->fileToSave);
  const std::string tool = (dir / (std::string("tool.") + GetParam())).string();
  BlockFormat format{};
  ASSERT_TRUE(BlockFormatOf(tool, format));
  WriteBlockFile(tool, format, ToolBlock(0, 0, 198, 277));
  EXPECT_EQ(written.size(), Slurp(tool).size());
  EXPECT_TRUE(written == Slurp(tool)) << "the saved file differs from the tool's";
}

INSTANTIATE_TEST_SUITE_P(Table, SavedFormat, ::testing::Values("png", "ppm", "jpg", "webp"));

// The save dialog offers the writer's formats, one entry each in the list's
// order, and each entry's patterns are names the writer takes for its format.
TEST(SaveDialogFilter, OffersEveryFormatByEveryEnding) {
  const std::string filter = BlockFileFilter() + ";;";
  std::size_t at = 0;
  for (const BlockFormatEntry& entry : kBlockFormats) {
    const std::size_t end = filter.find(";;", at);
    ASSERT_NE(end, std::string::npos) << entry.name;
    const std::string offered = filter.substr(at, end - at);
    at = end + 2;
    const std::size_t open = offered.find('(');
    ASSERT_NE(open, std::string::npos) << offered;
    std::string patterns = offered.substr(open + 1, offered.size() - open - 2) + " ";
    for (const std::string_view ending : entry.endings) {
      if (ending.empty()) continue;
      const std::string pattern = std::string(1, '*').append(ending).append(" ");
      EXPECT_NE(patterns.find(pattern), std::string::npos) << offered;
    }
    for (std::size_t p = 0, space; (space = patterns.find(' ', p)) != std::string::npos;
         p = space + 1) {
      const std::string pattern = patterns.substr(p, space - p);
      BlockFormat format{};
      EXPECT_TRUE(BlockFormatOf("block" + pattern.substr(1), format)) << pattern;
      EXPECT_EQ(format, entry.format) << pattern;
    }
  }
  EXPECT_EQ(at, filter.size()) << "one entry a format: " << filter;
}

TEST_F(KeptBlockTest, CopyImagePutsTheWholeBlockOnTheClipboard) {
  RotateDiagonal();
  Key(Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(clipboard->image.has_value());
  const RasterSurface block = ToolBlock(0, 0, 198, 277);
  ASSERT_EQ(clipboard->image->size(), QSize(681, 681));
  for (int y = 0; y < 681; ++y)
    for (int x = 0; x < 681; ++x)
      ASSERT_EQ(ShownColour(*clipboard->image, x, y), block.Pixel(x, y)) << x << "," << y;
}

TEST_F(KeptBlockTest, CopyCommandNamesTheCarriedPictureByLeavingItOut) {
  RotateDiagonal();
  Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(clipboard->text, "swivlet-rotate -o 'block.png' -- 0 0 198 277");
}

TEST_F(KeptBlockTest, CopyCommandQuotesThePictureFileAndGivesThePressesOfTheBlock) {
  const std::string file = (dir / "it's a picture.png").string();
  WriteCodedPng(file, 240, 300);
  form->OpenPicture(file);
  Click(Qt::LeftButton, OnPicture(10, 20));
  Click(Qt::LeftButton, OnPicture(150, 260));
  form->btnRotate->click();
  Click(Qt::LeftButton, OnPicture(30, 30));  // a press after "rotate" changes nothing kept
  Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  std::string expected = "swivlet-rotate --picture '";
  expected += dir.string();
  expected += "/it'\\''s a picture.png' -o 'block.png' -- 10 20 150 260";
  EXPECT_EQ(clipboard->text, expected);
}

struct QuoteCase {
  const char* text;
  const char* quoted;
};

class Quoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, TheShellReadsBackTheText) {
  EXPECT_EQ(ShellQuoted(GetParam().text), GetParam().quoted);
  const auto dir = FreshDirectory("quote");
  const CommandResult r = RunCommand("printf '%s' " + ShellQuoted(GetParam().text), dir);
  EXPECT_EQ(r.out, GetParam().text);
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Table, Quoting,
                         ::testing::Values(QuoteCase{"plain.png", "'plain.png'"},
                                           QuoteCase{"a b$c`d\"e\\f", "'a b$c`d\"e\\f'"},
                                           QuoteCase{"it's", "'it'\\''s'"},
                                           QuoteCase{"-x.png", "'-x.png'"}));

// A block over the limit, just over it or from presses so far apart that N
// is held at INT_MAX: "rotate" paints as ever, and the keys say why there is
// no block, naming its side and the limit.
struct OverLimitCase {
  const char* name;
  FloatPoint second;  // the first point is the origin
  const char* side;
};

void PrintTo(const OverLimitCase& c, std::ostream* os) { *os << c.name; }

class OverTheLimit : public KeptBlockTest, public ::testing::WithParamInterface<OverLimitCase> {};

TEST_P(OverTheLimit, BlockIsPaintedButNotKept) {
  FirstPoint = {0.0f, 0.0f};
  SecondPoint = GetParam().second;
  form->btnRotate->click();
  EXPECT_EQ(ClientPixel(10, 10), OutsideColour);  // "rotate" painted as ever
  const std::string side = GetParam().side;
  const std::string limit = std::to_string(kMaxBlockSamples / 1'000'000);
  for (const KeyCase& k : {KeyCase{"Save", Qt::Key_S, Qt::ControlModifier},
                           KeyCase{"CopyImage", Qt::Key_C, Qt::ControlModifier}}) {
    dialogs->shown.clear();
    Key(k.key, k.modifiers);
    ASSERT_EQ(dialogs->shown.size(), 1u) << k.name;
    EXPECT_EQ(dialogs->shown[0].text, "The block of " + side + " x " + side +
                                          " samples is too large to keep (the limit is " + limit +
                                          " megasamples).");
  }
  EXPECT_TRUE(dialogs->fileDialogs.empty());
  EXPECT_FALSE(clipboard->image);
}

INSTANTIATE_TEST_SUITE_P(Table, OverTheLimit,
                         ::testing::Values(
                             // N = 7072: 14145^2 samples, just over the limit.
                             OverLimitCase{"JustOver", {7072.0f, 0.0f}, "14145"},
                             // N held at INT_MAX; (2N + 1)^2 would overflow 64 bits.
                             OverLimitCase{"FarPresses", {3'000'000'000.0f, 0.0f}, "6000000001"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeptBlockTest, NameWithoutAFormatShowsTheErrorAndWritesNothing) {
  RotateDiagonal();
  dialogs->fileToSave = (dir / "block.gif").string();
  Key(Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].kind, ShownBox::kError);
  EXPECT_EQ(dialogs->shown[0].text.rfind(dialogs->fileToSave + ": the name must end in .png", 0),
            0u);
  EXPECT_FALSE(std::filesystem::exists(dialogs->fileToSave));
}

TEST_F(KeptBlockTest, OpeningAPictureForgetsTheBlock) {
  RotateDiagonal();
  form->OpenPicture(WriteCodedPng(dir / "other.png", 50, 60));
  Key(Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, kNoBlockYet);
}

}  // namespace
