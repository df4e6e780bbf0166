// WebP, HEIF (HEIC and AVIF) and JPEG XL pictures made here with their
// libraries' own encoders (cwebp and webpmux, heif-enc and libheif, cjxl)
// read as the libraries' own whole decode shows them (dwebp, heif-convert,
// djxl, written out as PNG): depth scaled as round(v x 255 / max), alpha
// laid over white, orientation applied once (a WebP's Exif, HEIF's
// irot/imir and not the Exif inside it, JPEG XL's codestream). Each such
// picture, written as an 8-bit PNG, gives swivlet-rotate the same block
// bytes as the file itself. Profiles come through; damaged files and
// pictures over the limit get one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "geometry/orientation.h"
#include "imaging/read/oriented_reader.h"
#include "imaging/read/picture_file.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/heif_writer.h"
#include "tests/support/png_samples.h"
#include "tests/support/tagged_pictures.h"

namespace {

namespace fs = std::filesystem;

const std::string kConvert = SWIVLET_CONVERT;

void Put(const fs::path& path, const TagBytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

RasterSurface Texture(int width, int height) {
  RasterSurface surface(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) surface.SetPixel(x, y, RgbColour(x * 7, y * 11, (x ^ y) * 5));
  return surface;
}

// The sources the encoders start from, made once per test in `dir`:
// rgb.png (8-bit), rgba.png (alpha rising left to right), rgb16.png (16-bit
// samples that 8 bits cannot hold).
void MakeSources(const fs::path& dir) {
  WriteBlockFile((dir / "rgb.png").string(), BlockFormat::Png, Texture(45, 31));
  ASSERT_EQ(RunCommand(kConvert + " rgb.png \\( +clone -fx 'i/w' \\) -alpha off "
                                  "-compose copy_opacity -composite rgba.png",
                       dir)
                .status,
            0);
  ASSERT_EQ(RunCommand(kConvert + " -size 45x31 gradient:'#123456-#fedcba' -depth 16 "
                                  "-fx 'u + (i * 37 % 251) / 65535' -depth 16 rgb16.png",
                       dir)
                .status,
            0);
}

struct FormatCase {
  std::string name;
  std::string file;  // the picture made
  std::function<void(const fs::path&)> make;
  std::string decode;     // the library's own decode of `file` to ref.png
  int bits = 8;           // the reference's depth: its samples hold (2^bits - 1) at most
  int referenceTurn = 1;  // the orientation still to apply to ref.png
  int orientation = 1;    // what the reader reports
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

std::function<void(const fs::path&)> Shell(const std::string& command) {
  return [command](const fs::path& dir) {
    const CommandResult r = RunCommand(command, dir);
    ASSERT_EQ(r.status, 0) << command << "\n" << r.err;
  };
}

std::vector<FormatCase> Cases() {
  std::vector<FormatCase> cases = {
      {"WebpLossless", "f.webp", Shell("cwebp -quiet -lossless rgb.png -o f.webp"),
       "dwebp -quiet f.webp -o ref.png"},
      {"WebpLossy", "f.webp", Shell("cwebp -quiet -q 70 rgb.png -o f.webp"),
       "dwebp -quiet f.webp -o ref.png"},
      {"WebpLosslessAlpha", "f.webp", Shell("cwebp -quiet -lossless -exact rgba.png -o f.webp"),
       "dwebp -quiet f.webp -o ref.png"},
      {"WebpLossyAlpha", "f.webp", Shell("cwebp -quiet -q 70 rgba.png -o f.webp"),
       "dwebp -quiet f.webp -o ref.png"},
      {"Heic", "f.heic", Shell("heif-enc -q 80 rgb.png -o f.heic"), "heif-convert f.heic ref.png"},
      {"HeicAlpha", "f.heic", Shell("heif-enc -q 80 rgba.png -o f.heic"),
       "heif-convert f.heic ref.png"},
      {"Heic10Bit", "f.heic", Shell("heif-enc -q 80 -b 10 rgb16.png -o f.heic"),
       "heif-convert f.heic ref.png", 10},
      {"Avif", "f.avif", Shell("heif-enc -A -q 80 rgb.png -o f.avif"),
       "heif-convert f.avif ref.png"},
      {"AvifAlpha", "f.avif", Shell("heif-enc -A -q 80 rgba.png -o f.avif"),
       "heif-convert f.avif ref.png"},
      // heif-enc's aom aborts on 10-bit input here; 12 bits take the same path.
      {"Avif12Bit", "f.avif", Shell("heif-enc -A -q 80 -b 12 rgb16.png -o f.avif"),
       "heif-convert f.avif ref.png", 12},
      {"JxlLossless", "f.jxl", Shell("cjxl -d 0 rgb.png f.jxl"), "djxl f.jxl ref.png"},
      {"JxlLossy", "f.jxl", Shell("cjxl -d 1.5 rgb.png f.jxl"), "djxl f.jxl ref.png"},
      {"JxlAlpha", "f.jxl", Shell("cjxl -d 0 rgba.png f.jxl"), "djxl f.jxl ref.png"},
      {"Jxl16Bit", "f.jxl", Shell("cjxl -d 0 rgb16.png f.jxl"), "djxl f.jxl ref.png", 16},
  };
  for (int o = 2; o <= 8; ++o) {
    const std::string n = std::to_string(o);
    // dwebp leaves the Exif block alone: the reference is the stored grid.
    cases.push_back({"WebpExif" + n, "f.webp",
                     [o, n](const fs::path& dir) {
                       Put(dir / "exif.bin", OrientationTiff(o, false));
                       Shell(
                           "cwebp -quiet -lossless rgb.png -o plain.webp && "
                           "webpmux -set exif exif.bin plain.webp -o f.webp")(dir);
                     },
                     "dwebp -quiet f.webp -o ref.png", 8, o, o});
    // cjxl takes a PNG's Exif orientation into the codestream; djxl applies it.
    cases.push_back({"JxlOrientation" + n, "f.jxl",
                     [o](const fs::path& dir) {
                       const std::string png = Slurp(dir / "rgb.png");
                       Put(dir / "tagged.png",
                           WithPngOrientation(TagBytes(png.begin(), png.end()), o));
                       Shell("cjxl -d 0 tagged.png f.jxl")(dir);
                     },
                     "djxl f.jxl ref.png", 8, 1, o});
    // irot/imir for `o`, and an Exif block saying something else, which
    // heif-convert, like the reader, leaves alone.
    cases.push_back({"HeifTransform" + n, "f.heic",
                     [o](const fs::path& dir) {
                       const TagBytes exif = ExifApp1(OrientationTiff(o == 6 ? 8 : 6));
                       ASSERT_TRUE(WriteOrientedHeif((dir / "f.heic").string(), Texture(45, 31), o,
                                                     TagBytes(exif.begin() + 6, exif.end())));
                     },
                     "heif-convert f.heic ref.png", 8, 1, 1});
  }
  return cases;
}

class FormatRead : public testing::TestWithParam<FormatCase> {
 protected:
  void SetUp() override {
    dir_ = FreshDirectory("formats");
    MakeSources(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

// The reference's pixels under the reader's rules, then turned.
RasterSurface Expected(const PngSamples& ref, int bits, int turn) {
  const std::uint32_t max = (1u << bits) - 1u;
  const auto eight = [&](std::uint16_t s) -> std::uint32_t {
    if (ref.bits == 8) return s;
    const std::uint32_t v = s >> (16 - bits);  // heif-convert shifts; djxl's 16 bits are whole
    return (v * 255u + max / 2) / max;
  };
  const OrientationMap map(turn, ref.width, ref.height);
  RasterSurface shown(map.ShownWidth(), map.ShownHeight());
  for (int y = 0; y < shown.Height(); ++y) {
    for (int x = 0; x < shown.Width(); ++x) {
      const PixelPlace s = map.StoredPixel({x, y});
      std::uint32_t c[4] = {0, 0, 0, 255};
      for (int k = 0; k < ref.channels; ++k) c[k] = eight(ref.At(s.x, s.y, k));
      for (int k = 0; k < 3; ++k) c[k] = (c[k] * c[3] + 255 * (255 - c[3]) + 127) / 255;
      shown.SetPixel(x, y, RgbColour(c[0], c[1], c[2]));
    }
  }
  return shown;
}

TEST_P(FormatRead, ShowsTheLibrarysOwnDecode) {
  const FormatCase& c = GetParam();
  c.make(dir_);
  if (HasFatalFailure()) return;
  const CommandResult decoded = RunCommand(c.decode, dir_);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  const PngSamples ref = ReadPngSamples((dir_ / "ref.png").string());
  ASSERT_GT(ref.width, 0);
  const RasterSurface want = Expected(ref, c.bits, c.referenceTurn);

  PictureReader stored((dir_ / c.file).string());
  EXPECT_EQ(stored.Orientation(), c.orientation);
  OrientedReader reader(stored, true);
  ASSERT_EQ(reader.Width(), want.Width());
  ASSERT_EQ(reader.Height(), want.Height());
  RasterSurface got(reader.Width(), reader.Height());
  reader.ReadRows(got.Pixels().data(), got.Width(), stored.Height());
  int wrong = 0;
  for (int y = 0; y < want.Height(); ++y)
    for (int x = 0; x < want.Width(); ++x)
      wrong += (got.Pixel(x, y) & kColourBits) != (want.Pixel(x, y) & kColourBits);
  EXPECT_EQ(wrong, 0) << "pixels unlike the reference";

  // Blocks: the file against the reference written as an 8-bit PNG, single
  // runs and a batch alike.
  WriteBlockFile((dir_ / "want.png").string(), BlockFormat::Png, want);
  const std::string tool = SWIVLET_ROTATE;
  std::ofstream(dir_ / "edges.txt") << "3 4 40 20\n30 2 5 25\n";
  for (const std::string& source : {c.file, std::string("want.png")}) {
    const std::string stem = source == c.file ? "got" : "ref";
    ASSERT_EQ(
        RunCommand(tool + " --picture " + source + " --edges edges.txt -o '" + stem + "-%d.png'",
                   dir_)
            .status,
        0);
    ASSERT_EQ(
        RunCommand(tool + " --picture " + source + " -o " + stem + "-one.png -- 2 20 28 3", dir_)
            .status,
        0);
  }
  // From a pipe, the file is held in memory as it comes.
  ASSERT_EQ(
      RunCommand("cat " + c.file + " | " + tool + " --picture - -o pipe-one.png -- 2 20 28 3", dir_)
          .status,
      0);
  EXPECT_EQ(Slurp(dir_ / "pipe-one.png"), Slurp(dir_ / "ref-one.png"));
  for (const char* block : {"-0.png", "-1.png", "-one.png"}) {
    const std::string got = Slurp(dir_ / ("got" + std::string(block)));
    ASSERT_FALSE(got.empty()) << block;
    EXPECT_EQ(got, Slurp(dir_ / ("ref" + std::string(block)))) << block;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FormatRead, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

namespace {

class FormatFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshDirectory("format-files");
    MakeSources(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  CommandResult Run(const std::string& args) {
    return RunCommand(std::string(SWIVLET_ROTATE) + " " + args, dir_);
  }
  fs::path dir_;
};

struct Refused {
  const char* name;
  const char* make;  // a shell command making `file` from the sources
  const char* file;
  const char* options;  // before the edge
  const char* message;  // after "<file>: "
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class RefusedFile : public FormatFiles, public testing::WithParamInterface<Refused> {};

TEST_P(RefusedFile, GetsOneLineAndNoBlock) {
  const Refused& r = GetParam();
  ASSERT_EQ(RunCommand(r.make, dir_).status, 0) << r.make;
  const CommandResult run =
      Run(std::string("--picture ") + r.file + " " + r.options + " -o out.png -- 2 20 28 3");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(std::string(r.file) + ": " + r.message), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "out.png"));
}

// The first half of each file; sizes that the limit refuses before decoding.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedFile,
    testing::Values(
        Refused{"TruncatedWebp",
                "cwebp -quiet rgb.png -o w.webp && head -c $(($(stat -c %s w.webp) / 2)) w.webp > "
                "t.webp",
                "t.webp", "", "corrupt or truncated WebP data"},
        Refused{"TruncatedLosslessWebp",
                "cwebp -quiet -lossless rgb.png -o w.webp && head -c $(($(stat -c %s w.webp) / 2)) "
                "w.webp > t.webp",
                "t.webp", "", "corrupt or truncated WebP data"},
        Refused{
            "TruncatedHeic",
            "heif-enc rgb.png -o h.heic && head -c $(($(stat -c %s h.heic) / 2)) h.heic > t.heic",
            "t.heic", "", "corrupt or unsupported HEIF data"},
        Refused{"TruncatedAvif",
                "heif-enc -A rgb.png -o h.avif && head -c $(($(stat -c %s h.avif) / 2)) h.avif > "
                "t.avif",
                "t.avif", "", "corrupt or unsupported HEIF data"},
        Refused{"TruncatedJxl",
                "cjxl -d 0 rgb.png j.jxl && head -c $(($(stat -c %s j.jxl) / 2)) j.jxl > t.jxl",
                "t.jxl", "", "corrupt or truncated JPEG XL data"},
        Refused{"WebpOverTheLimit", "cwebp -quiet rgb.png -o w.webp", "w.webp",
                "--max-megapixels 0.001",
                "the 45 x 31 picture is a WebP, read whole: 1395 pixels to decode, over the limit "
                "of 0.001 megapixels"},
        Refused{"HeicOverTheLimit", "heif-enc rgb.png -o h.heic", "h.heic",
                "--max-megapixels 0.001", "the 45 x 31 picture is a HEIF, read whole"},
        Refused{"JxlOverTheLimit", "cjxl rgb.png j.jxl", "j.jxl", "--max-megapixels 0.001",
                "the 45 x 31 picture is a JPEG XL, read whole"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

class ProfiledFile : public FormatFiles, public testing::WithParamInterface<const char*> {};

// `profiled.png` and `p.icc` hold the same RGB profile, one the encoders
// take (a made-up one they drop); each command makes f.* from them.
TEST_P(ProfiledFile, CarriesTheProfileIntoTheBlock) {
  const std::string icc = Slurp("/usr/share/color/icc/ghostscript/a98.icc");
  ASSERT_FALSE(icc.empty());
  const TagBytes profile(icc.begin(), icc.end());
  Put(dir_ / "p.icc", profile);
  const std::string png = Slurp(dir_ / "rgb.png");
  Put(dir_ / "profiled.png", WithPngProfile(TagBytes(png.begin(), png.end()), profile));
  const std::string command = GetParam();
  ASSERT_EQ(RunCommand(command, dir_).status, 0) << command;
  const std::string file = command.substr(command.rfind(' ') + 1);
  EXPECT_EQ(PictureReader((dir_ / file).string()).IccProfile(), profile);
  ASSERT_EQ(Run("--picture " + file + " -o out.png -- 2 20 28 3").status, 0);
  EXPECT_EQ(PictureReader((dir_ / "out.png").string()).IccProfile(), profile);
}

INSTANTIATE_TEST_SUITE_P(Table, ProfiledFile,
                         testing::Values("cwebp -quiet rgb.png -o plain.webp && webpmux -set icc "
                                         "p.icc plain.webp -o f.webp",
                                         "heif-enc profiled.png -o f.heic",
                                         "cjxl -d 0 profiled.png f.jxl"));

}  // namespace

namespace {

// WebP blocks from swivlet-rotate: lossless (the PNG block's pixels) unless
// --quality is given, single runs, batches and standard output alike.
TEST_F(FormatFiles, WebpBlocksAreLosslessUnlessAQualityIsGiven) {
  std::ofstream(dir_ / "edges.txt") << "3 4 40 20\n30 2 5 25\n";
  ASSERT_EQ(Run("--picture rgb.png -o b.png -- 2 20 28 3").status, 0);
  ASSERT_EQ(Run("--picture rgb.png -o b.webp -- 2 20 28 3").status, 0);
  ASSERT_EQ(Run("--picture rgb.png --format webp -o - -- 2 20 28 3 > out.webp").status, 0);
  ASSERT_EQ(Run("--picture rgb.png -o b80.webp --quality 80 -- 2 20 28 3").status, 0);
  ASSERT_EQ(Run("--picture rgb.png --edges edges.txt -o 'e-%d.webp'").status, 0);
  ASSERT_EQ(Run("--picture rgb.png --edges edges.txt -o 'e-%d.png'").status, 0);
  EXPECT_EQ(Slurp(dir_ / "b.webp"), Slurp(dir_ / "out.webp"));
  EXPECT_EQ(Slurp(dir_ / "b.webp").substr(12, 4), "VP8L");
  EXPECT_EQ(Slurp(dir_ / "b80.webp").substr(12, 4), "VP8 ");
  const auto same = [&](const char* webp, const char* png) {
    RasterPicture a = ReadPictureFile((dir_ / webp).string());
    RasterPicture b = ReadPictureFile((dir_ / png).string());
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if ((a.Bitmap().Pixel(x, y) ^ b.Bitmap().Pixel(x, y)) & kColourBits) return false;
    return true;
  };
  EXPECT_TRUE(same("b.webp", "b.png"));
  EXPECT_TRUE(same("e-0.webp", "e-0.png"));
  EXPECT_TRUE(same("e-1.webp", "e-1.png"));
  EXPECT_FALSE(same("b80.webp", "b.png"));
}

}  // namespace

namespace {

// Small files whose headers declare far more than they hold: each is
// refused on its declared size, before any pixel is decoded or allocated,
// with one line. The size fields are patched in place: a lossless WebP's
// VP8L header (14 bits a side, less one, from byte 21) and every HEIF ispe
// box (width and height after its version and flags).
TEST_F(FormatFiles, DeclaredSizesAreCheckedBeforeDecoding) {
  ASSERT_EQ(
      RunCommand("cwebp -quiet -lossless rgb.png -o w.webp && heif-enc rgb.png -o h.heic", dir_)
          .status,
      0);
  const auto patch = [&](const char* from, const char* to, const auto& edit) {
    std::string bytes = Slurp(dir_ / from);
    edit(bytes);
    std::ofstream(dir_ / to, std::ios::binary) << bytes;
  };
  patch("w.webp", "bomb.webp", [](std::string& b) {
    ASSERT_EQ(b.substr(12, 4), "VP8L");
    const std::uint32_t sides = 16382u | 16382u << 14;  // 16383 x 16383
    for (int k = 0; k < 4; ++k) b[21 + k] = static_cast<char>(sides >> (8 * k));
  });
  const auto ispe = [](std::uint32_t side) {
    return [side](std::string& b) {
      int found = 0;
      for (std::size_t at = b.find("ispe"); at != std::string::npos; at = b.find("ispe", at + 4)) {
        for (int k = 0; k < 8; ++k) b[at + 8 + k] = static_cast<char>(side >> (8 * (3 - k % 4)));
        ++found;
      }
      ASSERT_GT(found, 0);
    };
  };
  patch("h.heic", "bomb.heic", ispe(30000));
  patch("h.heic", "wide.heic", ispe(40000));
  const std::pair<const char*, const char*> cases[] = {
      {"bomb.webp",
       "the 16383 x 16383 picture is a WebP, read whole: 268402689 pixels to decode, over the "
       "limit of 100 megapixels"},
      {"bomb.heic",
       "the 30000 x 30000 picture is a HEIF, read whole: 900000000 pixels to decode, over the "
       "limit of 100 megapixels"},
      {"wide.heic",
       "corrupt or unsupported HEIF data (Memory allocation error: Security limit "
       "exceeded: Image size 40000x40000 exceeds the maximum image size 32768x32768)"},
  };
  for (const auto& [file, message] : cases) {
    const CommandResult run = Run(std::string("--picture ") + file + " -o out.png -- 2 20 28 3");
    EXPECT_EQ(run.status, 1) << file;
    EXPECT_EQ(run.err, std::string("swivlet-rotate: ") + file + ": " + message + "\n");
  }
}

}  // namespace

namespace {

// Chunks of junk as large as a file may hold cost their bytes and no more:
// the picture is read as it stands, upright, without a profile.
TEST_F(FormatFiles, HugeJunkMetadataIsPassedOver) {
  ASSERT_EQ(RunCommand("head -c 8000000 /dev/zero > junk && cwebp -quiet -lossless rgb.png -o "
                       "p.webp && webpmux -set exif junk p.webp -o e.webp && webpmux -set icc "
                       "junk e.webp -o f.webp",
                       dir_)
                .status,
            0);
  PictureReader reader((dir_ / "f.webp").string());
  EXPECT_EQ(reader.Orientation(), 1);
  EXPECT_TRUE(reader.IccProfile().empty());
  ASSERT_EQ(Run("--picture f.webp -o f.png -- 2 20 28 3").status, 0);
  ASSERT_EQ(Run("--picture rgb.png -o r.png -- 2 20 28 3").status, 0);
  EXPECT_EQ(Slurp(dir_ / "f.png"), Slurp(dir_ / "r.png"));
}

}  // namespace
