// swivlet-rotate on hostile ground that it must survive: a picture followed by
// gigabytes, a name of 254 bytes, far presses asking only for the direction,
// the largest block (whose inside count is quick), a full disk in every
// output format, and the file-size limit while the block is written.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>

#include <sys/mount.h>

#include "imaging/read/picture_file.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = SWIVLET_ROTATE;
const std::string kPresses = " 20 200 150 40 ";

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A copy of `from` and then zeros up to 2 GiB, the zeros taking no disk.
void CopyWithSparseTail(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to);
  fs::resize_file(to, std::uintmax_t{2} << 30);
}

struct RunCase {
  const char* name;
  std::function<void(const fs::path&)> prepare;
  std::string args;
  const char* out;          // stdout, when stated
  const char* sameBlockAs;  // the block file that must equal the carried picture's block
  std::function<void(const fs::path&, const CommandResult&)> check = nullptr;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

std::vector<RunCase> Cases() {
  const std::string longName = std::string(250, 'n') + ".ppm";
  return {
      {"JpegWithTwoGigabyteTail",
       [](const fs::path& d) { CopyWithSparseTail(SWIVLET_CARRIED_JPEG, d / "tail.jpg"); },
       "--picture tail.jpg" + kPresses + "-o out.ppm", "", "out.ppm"},
      {"PngWithTwoGigabyteTail",
       [](const fs::path& d) {
         RasterPicture decoded = ReadPictureFile(SWIVLET_CARRIED_JPEG);
         WriteBlockFile((d / "p.png").string(), BlockFormat::Png, decoded.Bitmap());
         CopyWithSparseTail(d / "p.png", d / "tail.png");
       },
       "--picture tail.png" + kPresses + "-o out.ppm", "", "out.ppm"},
      {"NameOf254Bytes", [](const fs::path&) {}, kPresses + "-o " + longName, "", nullptr,
       [longName](const fs::path& d, const CommandResult&) {
         EXPECT_TRUE(fs::is_regular_file(d / longName));
         EXPECT_EQ(Names(d), std::vector<std::string>{longName}) << "no temporary left";
       }},
      {"FarPressesDirectionOnly", [](const fs::path&) {}, "-2000000000 0 2000000000 0 --direction",
       "180\n", nullptr},
      {"LargestBlockInfo", [](const fs::path&) {}, "0 278 0 -4721 --info", nullptr, nullptr,
       [](const fs::path&, const CommandResult& r) {
         EXPECT_NE(r.out.find("\"N\": 4999,"), std::string::npos) << r.out;
       }},
  };
}

class HostileRunTest : public testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override { dir_ = FreshDirectory("hostile"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(HostileRunTest, Succeeds) {
  const RunCase& c = GetParam();
  c.prepare(dir_);
  const CommandResult r = RunCommand(kTool + " " + c.args, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  if (c.out) {
    EXPECT_EQ(r.out, c.out);
  }
  if (c.check) c.check(dir_, r);
  if (c.sameBlockAs) {
    ASSERT_EQ(RunCommand(kTool + kPresses + "-o want.ppm", dir_).status, 0);
    EXPECT_EQ(Slurp(dir_ / c.sameBlockAs), Slurp(dir_ / "want.ppm"));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileRunTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

class FullDiskTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    dir_ = FreshDirectory("full-disk");
    fs::create_directory(dir_ / "full");
    if (mount("tmpfs", (dir_ / "full").c_str(), "tmpfs", 0, "size=16k") != 0) {
      GTEST_SKIP() << "no small tmpfs could be mounted here (" << std::strerror(errno)
                   << "); the full-disk cases need one";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2((dir_ / "full").c_str(), MNT_DETACH);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  bool mounted_ = false;
};

TEST_P(FullDiskTest, SaysNoSpaceAndLeavesNothing) {
  const std::string out = std::string("full/block.") + GetParam();
  const CommandResult r = RunCommand(kTool + kPresses + "-o " + out, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "swivlet-rotate: " + out + ": cannot write: No space left on device\n");
  EXPECT_EQ(Names(dir_ / "full"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Formats, FullDiskTest, testing::Values("png", "ppm"),
                         [](const auto& info) { return std::string(info.param); });

// The file-size limit strikes while the block is written: the process ends
// by SIGXFSZ, as it would have, and nothing is left.
TEST(FileSizeLimit, EndsBySignalAndLeavesNothing) {
  const fs::path dir = FreshDirectory("file-size");
  for (const char* format : {"png", "ppm"}) {
    const CommandResult r =
        RunCommand("ulimit -c 0; ulimit -f 8; " + kTool + kPresses + "-o block." + format, dir);
    EXPECT_EQ(r.status, 128 + SIGXFSZ) << format << ": " << r.err;
    EXPECT_EQ(Names(dir), std::vector<std::string>{}) << format;
  }
  fs::remove_all(dir);
}

}  // namespace
