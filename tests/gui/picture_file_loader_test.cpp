// Opening a picture file for the window (Swivlet0/picture_file_loader.h): the
// file opened before the window exists is taken over by the first open of its
// path, once, with the decode started on it where that decode's first look is
// no coarser than the one asked for; the pixels shown are those of the file
// as opened, though another file is renamed over its name before they are read.
#include <gtest/gtest.h>

#include <QObject>
#include <filesystem>

#include "Swivlet0/picture_file_loader.h"
#include "picture_files.h"
#include "platform/bitmap.h"
#include "platform/picture.h"
#include "platform/staged_picture.h"
#include "tests/support/jpeg_fixtures.h"

namespace {

namespace fs = std::filesystem;

class Loader : public ::testing::Test {
 protected:
  void SetUp() override { dir = FreshDirectory("loader"); }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  QObject notify;
};

TEST_F(Loader, TheFileOpenedBeforeTheWindowIsTakenOverOnceByItsPath) {
  const std::string png = WriteCodedPng(dir / "coded.png", 30, 20);
  const auto kept = OpenPictureFile(png);
  StartStagedPictureFile(kept, 1);
  const auto first = OpenPictureFile(png), second = OpenPictureFile(png);
  EXPECT_EQ(first, kept);
  EXPECT_NE(second, kept);  // opened anew
}

TEST_F(Loader, AnotherPathIsOpenedAnew) {
  const auto kept = OpenPictureFile(WriteCodedPng(dir / "a.png", 30, 20));
  StartStagedPictureFile(kept, 1);
  const auto other = OpenPictureFile(WriteCodedPng(dir / "b.png", 10, 40));
  EXPECT_NE(other, kept);
  EXPECT_EQ(other->Header().width, 10);
}

struct TakeOver {
  const char* name;
  int started;  // the reduction started before the window
  int asked;    // the one the open asks for
  int shown;    // the first look's, 0 for a picture read whole
};

void PrintTo(const TakeOver& t, std::ostream* os) { *os << t.name; }

class StartedDecode : public Loader, public ::testing::WithParamInterface<TakeOver> {};

TEST_P(StartedDecode, IsTakenOverWhenNoCoarserThanAsked) {
  const std::string jpeg = MakeJpeg(dir, "big", 640, 480, false, "").string();
  StartStagedPictureFile(OpenPictureFile(jpeg), GetParam().started);
  TPicture picture;
  LoadPictureFileStaged(OpenPictureFile(jpeg), picture, GetParam().asked, &notify, [] {});
  auto* staged = dynamic_cast<TStagedPicture*>(picture.Graphic());
  if (GetParam().shown == 0) {
    EXPECT_EQ(staged, nullptr);
    EXPECT_EQ(picture.Width(), 640);
    return;
  }
  ASSERT_NE(staged, nullptr);
  EXPECT_EQ(staged->Reduction(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Reductions, StartedDecode,
                         ::testing::Values(TakeOver{"the_same", 4, 4, 4},
                                           TakeOver{"finer", 2, 4, 2}, TakeOver{"coarser", 8, 4, 4},
                                           TakeOver{"none_asked", 4, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Loader, ShowsTheFileAsOpenedThoughAnotherIsRenamedOverItBeforeItsPixelsAreRead) {
  const std::string path = WriteCodedPng(dir / "coded.png", 30, 20);
  TPicture expected;
  LoadPictureFile(path, expected);
  const auto file = OpenPictureFile(path);
  fs::rename(WriteCodedPng(dir / "other.png", 20, 30), path);
  TPicture picture;
  LoadPictureFileStaged(file, picture, 1, &notify, [] {});
  EXPECT_TRUE(picture.Bitmap().Image() == expected.Bitmap().Image());
}

}  // namespace
