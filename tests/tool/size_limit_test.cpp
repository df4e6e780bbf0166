// swivlet-rotate's limit on the pixels a run decodes: a small block near the
// top of a picture declared 16,777,216 rows high is made, alone or in a
// batch, while one far down is refused; --max-megapixels moves the limit both
// ways, to the pixel.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/command.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/png_writer.h"

namespace {

namespace fs = std::filesystem;

struct LimitRun {
  const char* name;
  std::string args;
  int status;
  std::string message;  // how stderr starts after "swivlet-rotate: "; "" for none
};
void PrintTo(const LimitRun& c, std::ostream* os) { *os << c.name; }

const std::string kTallRows = "tall.png: rows 0 to ";

const LimitRun kRuns[] = {
    {"TopOfTallPicture", "--picture tall.png 10 10 60 40 -o out.png", 0, ""},
    {"TopOfTallPictureBatch", "--picture tall.png --edges top.txt -o b%d.png --info", 0, ""},
    // 1000 columns x 100,001 rows and more: over the default limit.
    {"FarDownTallPicture", "--picture tall.png 10 100000 60 100030 -o out.png", 1, kTallRows},
    {"FarDownInABatch", "--picture tall.png --edges far.txt -o b%d.png", 1, kTallRows},
    // Raised, the limit lets the read begin; the rows are not in the file.
    {"FarDownRaised", "--picture tall.png 10 100000 60 100030 -o out.png --max-megapixels 101", 1,
     "tall.png: corrupt or truncated PNG data ("},
    // The 400 x 300 interlaced picture is decoded whole: 120,000 pixels.
    {"InterlacedAtTheLimit", "--picture small.png 1 1 5 1 -o out.png --max-megapixels 0.12", 0, ""},
    {"InterlacedOverTheLimit", "--picture small.png 1 1 5 1 -o out.png --max-megapixels=0.119999",
     1,
     "small.png: the 400 x 300 picture is an interlaced PNG, read whole: 120000 pixels to decode, "
     "over the limit of 0.119999 megapixels"},
};

class SizeLimitTest : public testing::TestWithParam<LimitRun> {
 protected:
  void SetUp() override {
    dir_ = FreshDirectory("size-limit");
    WriteBytes(dir_ / "tall.png",
               WritePng({.width = 1000, .height = 16'777'216, .rowsWithData = 300}));
    WriteBytes(dir_ / "small.png", WritePng({.width = 400, .height = 300, .interlaced = true}));
    const std::string top = "10 10 60 40\n900 5 800 100\n", far = "10 10 60 40\n1 99999 9 99999\n";
    WriteBytes(dir_ / "top.txt", Bytes(top.begin(), top.end()));
    WriteBytes(dir_ / "far.txt", Bytes(far.begin(), far.end()));
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(SizeLimitTest, Runs) {
  const LimitRun& c = GetParam();
  const CommandResult r = RunCommand(std::string(SWIVLET_ROTATE) + " -q " + c.args, dir_);
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.message.empty()) {
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(dir_ / "out.png") || fs::exists(dir_ / "b1.png"));
  } else {
    EXPECT_EQ(r.err.rfind("swivlet-rotate: " + c.message, 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.png"));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SizeLimitTest, testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
