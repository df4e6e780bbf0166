// swivlet-rotate on bad input: every kind of bad file and impossible output
// gives exit 1 and one line naming the file and the cause, usage errors give
// exit 2, and no run that fails leaves an output file behind.
#include <gtest/gtest.h>

#include <functional>

#include <zlib.h>

#include "imaging/read/picture_file.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/jpeg_writer.h"

namespace {

namespace fs = std::filesystem;

// A small PNG made by the tool's own writer.
Bytes SmallPng(const fs::path& dir) {
  // A real file of 6 x 4 pixels gives the cases below valid chunks and checksums to damage one at
  // a time.
  RasterSurface surface(6, 4, 0x00336699);
  WriteBlockFile((dir / "small.png").string(), BlockFormat::Png, surface);
  Bytes png = ReadBytes(dir / "small.png");
  // The file is only a way to get the bytes. Removing it leaves the folder with just the inputs
  // that the case itself puts there.
  fs::remove(dir / "small.png");
  return png;
}

// The PNG with another size in its header, the header's CRC made right.
Bytes PngSized(Bytes png, std::uint32_t width, std::uint32_t height) {
  // Width and height are big-endian at bytes 16 and 20, after the 8-byte signature and the header
  // chunk's length and type of 4 bytes each. A width of 20000, 0x4E20, becomes 00 00 4E 20.
  for (int k = 0; k < 4; ++k) {
    png[16 + k] = static_cast<std::uint8_t>(width >> (24 - 8 * k));
    png[20 + k] = static_cast<std::uint8_t>(height >> (24 - 8 * k));
  }
  // The checksum covers the chunk's 4-byte type and 13 bytes of data, 17 from byte 12 on, and is
  // stored right after them at 29. With the old one left in, the reader could reject the file as
  // corrupt before it judged the size.
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, &png[12], 17));
  for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
  return png;
}

// The carried JPEG with another size in its frame header.
Bytes JpegSized(Bytes jpeg, int width, int height) {
  for (const Segment& s : SegmentsUpToScan(jpeg)) {
    // 0xC0 marks a baseline frame header. A JPEG with another kind of frame would come back
    // unchanged.
    if (s.marker != 0xC0) continue;
    // From the segment's 0xFF byte, the marker takes 2 bytes, the length 2 and the precision 1, so
    // the height starts at 5 and the width at 7. Both are 16-bit, so sizes above 65535 would lose
    // their high bits.
    jpeg[s.offset + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[s.offset + 6] = static_cast<std::uint8_t>(height);
    jpeg[s.offset + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[s.offset + 8] = static_cast<std::uint8_t>(width);
  }
  return jpeg;
}

// The first n bytes, for cutting a file short. n must not exceed the size, as nothing here checks
// it.
Bytes Head(const Bytes& bytes, std::size_t n) { return Bytes(bytes.begin(), bytes.begin() + n); }

// One run of the tool that has to fail. The test makes the inputs, runs the command in the same
// folder and compares exit status and message.
struct FailureCase {
  const char* name;
  std::function<void(const fs::path&)> prepare;  // makes the inputs in the folder
  // These go through a shell, which is why some cases quote and use printf to make names with a
  // line break or tab. Arguments that begin with --picture get kPresses added at the end.
  std::string args;
  int status;
  std::string message;  // how the stderr line starts after "swivlet-rotate: "
};
// Failure reports then show the case by its name instead of a dump of the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

void Put(const fs::path& dir, const char* name, const Bytes& bytes) {
  WriteBytes(dir / name, bytes);
}

// `head` and then zeros up to 2 GiB, without the zeros taking any disk.
void PutSparse(const fs::path& dir, const char* name, const Bytes& head) {
  Put(dir, name, head);
  // Growing the file fills it with zeros. The cast matters: 2 << 30 is 2147483648, one more than a
  // 32-bit int can hold.
  fs::resize_file(dir / name, std::uintmax_t{2} << 30);
}

// A small grey progressive JPEG of `scans` legal scans.
Bytes ManyScans(int scans) {
  // 32 x 32 samples in one component keep each scan tiny, so the number of scans, and not the size
  // of the picture, is what trips the limit.
  JpegToWrite p;
  p.width = p.height = 32;
  p.components = 1;
  p.stored = JCS_GRAYSCALE;
  p.progressiveScans = scans;
  // The remainder keeps each sample in a byte, from 0 to 250, and varies the picture: k = 20 gives
  // 260 % 251 = 9.
  for (int k = 0; k < 32 * 32; ++k) p.samples.push_back(static_cast<std::uint8_t>(k * 13 % 251));
  return WriteJpeg(p);
}

// The text is built from the constant, so the cases that expect it follow a change of the limit.
// It stands apart because two cases share it: one file with a single scan too many and one that
// repeats a scan thousands of times.
const std::string kOverScans = "JPEG of more than " + std::to_string(kMaxJpegScans) +
                               " scans is over the limit of " + std::to_string(kMaxJpegScans) +
                               " scans";

// Valid presses and an output for the cases about the picture, so that the run gets as far as
// reading it. The leading space parts them from the arguments before.
const char kPresses[] = " 10 10 60 40 -o out.png";

// Cases with status 1 fail on a file or a limit, those with status 2 on the command line itself.
// The JPEG is captured by value because the lambdas run in the tests, long after this function has
// returned.
std::vector<FailureCase> Cases() {
  const Bytes jpeg = CarriedJpeg();
  // For presses along one axis, the expected side of a block is twice their distance plus one: 0 0
  // 0 5000 gives 10001, and 10001 x 10001 is 100020001 samples, just over 100 million. Presses
  // 4000000000 apart give 8000000001, so neither the distance nor the side may be held in 32 bits.
  // The name of 252 letters with ".png" makes 256 bytes, one over the usual 255 for a file name on
  // Linux.
  return {
      {"MissingPicture", [](const fs::path&) {}, "--picture nothing.jpg", 1,
       "nothing.jpg: cannot open: No such file or directory"},
      {"PictureIsAFolder", [](const fs::path& d) { fs::create_directory(d / "folder"); },
       "--picture folder", 1, "folder: cannot read: Is a directory"},
      {"EmptyFile", [](const fs::path& d) { Put(d, "empty.jpg", {}); }, "--picture empty.jpg", 1,
       "empty.jpg: empty file, not a picture"},
      {"UnknownFormat",
       [](const fs::path& d) {
         // The start of a GIF under a .png name: the expected message shows that the content
         // decides the format, not the ending.
         Put(d, "text.png", {'G', 'I', 'F', '8', '9', 'a'});
       },
       "--picture text.png", 1,
       "text.png: unknown format, not JPEG, PNG, TIFF, WebP, HEIF, AVIF nor JPEG XL"},
      // The block reaches the picture's bottom rows, which are cut off.
      {"TruncatedJpeg",
       [jpeg](const fs::path& d) { Put(d, "cut.jpg", Head(jpeg, jpeg.size() / 2)); },
       "10 200 60 270 -o out.png --picture cut.jpg", 1,
       "cut.jpg: Premature end of JPEG file (JPEG warning #"},
      {"JpegHeaderOnly", [jpeg](const fs::path& d) { Put(d, "head.jpg", Head(jpeg, 140)); },
       "--picture head.jpg", 1, "head.jpg: Premature end of JPEG file (JPEG warning #"},
      {"JpegWithoutTables",
       [jpeg](const fs::path& d) { Put(d, "bare.jpg", WithoutSegments(jpeg, 0xDB)); },
       "--picture bare.jpg", 1,
       "bare.jpg: Quantization table 0x00 was not defined (JPEG error #52)"},
      {"ScanBomb", [](const fs::path& d) { Put(d, "bomb.jpg", ManyScans(kMaxJpegScans + 1)); },
       "--picture bomb.jpg", 1, "bomb.jpg: " + kOverScans},
      {"RepeatedScanBomb",
       [](const fs::path& d) { Put(d, "again.jpg", RepeatedScanJpeg(32, 32, 7000)); },
       "--picture again.jpg", 1, "again.jpg: " + kOverScans},
      {"EndlessDevice", [](const fs::path&) {}, "--picture /dev/zero", 1,
       "/dev/zero: unknown format, not JPEG, PNG, TIFF, WebP, HEIF, AVIF nor JPEG XL"},
      {"SparseZeros", [](const fs::path& d) { PutSparse(d, "zeros.jpg", {}); },
       "--picture zeros.jpg", 1,
       "zeros.jpg: unknown format, not JPEG, PNG, TIFF, WebP, HEIF, AVIF nor JPEG XL"},
      {"JpegStartThenSparseZeros",
       [](const fs::path& d) {
         // These two bytes open a JPEG, so the file gets past the format check that stops
         // zeros.jpg. The search for its end then has to give up after 64 MiB (64 x 1024 x 1024 =
         // 67108864 bytes) instead of going through all 2 GiB.
         PutSparse(d, "start.jpg", {0xFF, 0xD8});
       },
       "--picture start.jpg", 1,
       "start.jpg: no end of the picture within its first 67108864 bytes"},
      {"PngSignatureThenSparseZeros",
       [](const fs::path& d) {
         // The full 8-byte PNG signature, then zeros where the header chunk should be, so the
         // failure comes from the PNG data and not from an unknown format.
         PutSparse(d, "start.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
       },
       "--picture start.png", 1, "start.png: corrupt or truncated PNG data ("},
      {"NewlineInPictureName", [](const fs::path&) {}, "--picture \"$(printf 'a\\nb.jpg')\"", 1,
       "a\\nb.jpg: cannot open: No such file or directory"},
      {"TabAndBackslashInPictureName", [](const fs::path&) {},
       "--picture \"$(printf 'a\\tb\\\\c.jpg')\"", 1,
       "a\\tb\\\\c.jpg: cannot open: No such file or directory"},
      // The limit counts the rows down to the lowest one the block reads.
      {"JpegOverTheLimit",
       [jpeg](const fs::path& d) { Put(d, "huge.jpg", JpegSized(jpeg, 20000, 10000)); },
       "10 9990 60 9960 -o out.png --picture huge.jpg", 1,
       "huge.jpg: rows 0 to 9999 of the 20000 x 10000 picture (every row down to the lowest one "
       "read) are 200000000 pixels to decode, over the limit of 100 megapixels"},
      {"JpegUnderALowerLimit",
       [jpeg](const fs::path& d) { Put(d, "huge.jpg", JpegSized(jpeg, 20000, 10000)); },
       "--picture huge.jpg --max-megapixels 1.5", 1, "huge.jpg: rows 0 to "},
      {"TruncatedPng",
       [](const fs::path& d) {
         const Bytes png = SmallPng(d);
         // The closing IEND chunk is 12 bytes, so cutting 20 takes it away whole along with 8
         // bytes of the chunk before.
         Put(d, "cut.png", Head(png, png.size() - 20));
       },
       "--picture cut.png", 1, "cut.png: corrupt or truncated PNG data ("},
      {"PngWithBadChecksum",
       [](const fs::path& d) {
         Bytes png = SmallPng(d);
         // Byte 30 lies in the header chunk's checksum, bytes 29 to 32. Flipping all its bits
         // makes sure it differs, while the size and the rest of the header stay intact.
         png[30] ^= 0xFF;
         Put(d, "bad.png", png);
       },
       "--picture bad.png", 1, "bad.png: corrupt or truncated PNG data ("},
      {"PngOverTheLimit",
       [](const fs::path& d) { Put(d, "huge.png", PngSized(SmallPng(d), 20000, 5001)); },
       "10 5000 60 5000 -o out.png --picture huge.png", 1,
       "huge.png: rows 0 to 5000 of the 20000 x 5001 picture (every row down to the lowest one "
       "read) are 100020000 pixels to decode, over the limit of 100 megapixels"},
      {"PngSideOverTheCap",
       [](const fs::path& d) { Put(d, "wide.png", PngSized(SmallPng(d), 16777217, 1)); },
       "--picture wide.png", 1,
       "wide.png: picture of 16777217 x 1 pixels is over the limit of 16777216 pixels a side"},
      {"PngWholeOfABatch",
       [](const fs::path& d) {
         // The header claims 20000 x 5001 = 100020000 pixels, a single row more than the 100
         // megapixels allow. Only the header is changed, so the run has to be refused before the
         // missing pixel data comes into play.
         Put(d, "huge.png", PngSized(SmallPng(d), 20000, 5001));
         // The first block needs just a few rows near the top and would pass by itself; the second
         // reaches row 5000. The message names rows 0 to 5000, so the picture is judged for the
         // batch as a whole, and not even the first block's file may be left.
         const std::string edges = "1 1 5 1\n10 5000 60 5000\n";
         Put(d, "edges", Bytes(edges.begin(), edges.end()));
       },
       "--edges edges -o b%d.png --picture huge.png", 1,
       "huge.png: rows 0 to 5000 of the 20000 x 5001 picture"},
      {"BlockOverTheLimit", [](const fs::path&) {}, "0 0 0 5000 -o out.png", 1,
       "out.png: block of 10001 x 10001 samples is over the limit of 100 megasamples"},
      {"BlockOverTheLimitInfo", [](const fs::path&) {}, "0 0 0 5000 --info", 1,
       "block: block of 10001 x 10001 samples is over the limit of 100 megasamples"},
      {"FarPressesInfo", [](const fs::path&) {}, "-1000000000 0 1000000000 0 --info", 1,
       "block: block of 4000000001 x 4000000001 samples is over the limit of 100 megasamples"},
      {"FarPressesPpm", [](const fs::path&) {}, "0 0 2000000000 0 -o x.ppm", 1,
       "x.ppm: block of 4000000001 x 4000000001 samples is over the limit of 100 megasamples"},
      {"FarPressesPng", [](const fs::path&) {}, "0 0 2000000000 0 -o x.png", 1,
       "x.png: block of 4000000001 x 4000000001 samples is over the limit of 100 megasamples"},
      {"PressesBeyondAnInt", [](const fs::path&) {}, "-2000000000 0 2000000000 0 -o x.png", 1,
       "x.png: block of 8000000001 x 8000000001 samples is over the limit of 100 megasamples"},
      // Nothing is printed before the block is judged, --direction's line included.
      {"FarthestPressesAllOutputs", [](const fs::path&) {},
       "-2147483648 -2147483648 2147483647 2147483647 --direction --info -o x.png", 1,
       "x.png: block of 12148001999 x 12148001999 samples is over the limit of 100 megasamples"},
      {"OutputFolderMissing", [](const fs::path&) {}, "10 10 60 40 -o nowhere/out.png", 1,
       "nowhere/out.png: cannot write: No such file or directory"},
      {"OutputIsAFolder", [](const fs::path& d) { fs::create_directory(d / "taken.ppm"); },
       "10 10 60 40 -o taken.ppm", 1, "taken.ppm: cannot write: Is a directory"},
      {"OutputNameTooLong", [](const fs::path&) {},
       "10 10 60 40 -o " + std::string(252, 'n') + ".png", 1,
       std::string(252, 'n') + ".png: cannot write: File name too long"},
      {"NewlineInOutputName", [](const fs::path&) {},
       "10 10 60 40 -o \"$(printf 'no\\nwhere')/out.png\"", 1,
       "no\\nwhere/out.png: cannot write: No such file or directory"},
      {"NoArguments", [](const fs::path&) {}, "", 2,
       "expected four whole numbers X1 Y1 X2 Y2, got 0 (try --help)"},
      {"ThreeNumbers", [](const fs::path&) {}, "1 2 3 -o out.png", 2,
       "expected four whole numbers X1 Y1 X2 Y2, got 3 (try --help)"},
      {"NotANumber", [](const fs::path&) {}, "1 2 3 4x -o out.png", 2,
       "'4x' is not a whole number (try --help)"},
      {"NumberTooLarge", [](const fs::path&) {}, "1 2 3 99999999999 -o out.png", 2,
       "'99999999999' is out of range (presses are whole numbers from -2147483648 to 2147483647)"},
      {"NumberTooSmall", [](const fs::path&) {}, "-2147483649 2 3 4 --info", 2,
       "'-2147483649' is out of range (presses are whole numbers from -2147483648 to 2147483647)"},
      {"UnknownOption", [](const fs::path&) {}, "--frobnicate 1 2 3 4 -o out.png", 2,
       "unknown option '--frobnicate' (try --help)"},
      {"UnknownOptionWithNewline", [](const fs::path&) {},
       "\"$(printf -- '--a\\nb')\" 1 2 3 4 -o out.png", 2, "unknown option '--a\\nb' (try --help)"},
      {"OutputTwice", [](const fs::path&) {}, "1 2 3 4 -o a.png -o b.png", 2,
       "-o is given more than once (try --help)"},
      {"PictureTwice", [](const fs::path&) {}, "--picture a.jpg --picture b.jpg 1 2 3 4 --info", 2,
       "--picture is given more than once (try --help)"},
      {"OutputWithoutName", [](const fs::path&) {}, "1 2 3 4 -o", 2,
       "-o needs a value (try --help)"},
      {"PictureWithoutName", [](const fs::path&) {}, "1 2 3 4 -o out.png --picture", 2,
       "--picture needs a value (try --help)"},
      {"OutputOfOtherKind", [](const fs::path&) {}, "1 2 3 4 -o out.gif", 2,
       "'out.gif': the output must end in .png, .ppm, .jpg, .jpeg or .webp (try --help)"},
      {"QualityOutOfRange", [](const fs::path&) {}, "1 2 3 4 -o out.jpg --quality 101", 2,
       "--quality takes a whole number from 1 to 100, not '101' (try --help)"},
      {"QualityNotANumber", [](const fs::path&) {}, "1 2 3 4 -o out.jpg --quality high", 2,
       "--quality takes a whole number from 1 to 100, not 'high' (try --help)"},
      {"MaxMegapixelsZero", [](const fs::path&) {}, "1 2 3 4 --info --max-megapixels 0", 2,
       "--max-megapixels takes a number of megapixels above 0 and up to 1000000000, not '0' (try "
       "--help)"},
      {"MaxMegapixelsMalformed", [](const fs::path&) {}, "1 2 3 4 --info --max-megapixels=1e3", 2,
       "--max-megapixels takes a number of megapixels above 0 and up to 1000000000, not '1e3'"},
      {"MaxMegapixelsBelowAPixel", [](const fs::path&) {},
       "1 2 3 4 --info --max-megapixels 0.0000004", 2,
       "--max-megapixels takes a number of megapixels above 0 and up to 1000000000, not "
       "'0.0000004'"},
      {"QualityForPng", [](const fs::path&) {}, "1 2 3 4 -o out.png --quality 80", 2,
       "--quality is for JPEG or WebP output (-o OUT.jpg, OUT.webp) (try --help)"},
      {"UnknownInterpolation", [](const fs::path&) {}, "1 2 3 4 -o out.png --interpolation cubic",
       2, "--interpolation takes nearest|bilinear|bicubic, not 'cubic' (try --help)"},
      {"FillTooShort", [](const fs::path&) {}, "1 2 3 4 -o out.png --fill '#12345'", 2,
       "--fill takes a colour as #RRGGBB or RRGGBB, or transparent, not '#12345' (try --help)"},
      {"FillNotHex", [](const fs::path&) {}, "1 2 3 4 -o out.png --fill=red", 2,
       "--fill takes a colour as #RRGGBB or RRGGBB, or transparent, not 'red' (try --help)"},
      {"TransparentJpeg", [](const fs::path&) {}, "1 2 3 4 -o out.jpg --fill transparent", 2,
       "--fill transparent needs PNG output, the one format here with an alpha channel"},
      {"TransparentPpmToStandardOutput", [](const fs::path&) {},
       "1 2 3 4 -o - --format ppm --fill transparent", 2,
       "--fill transparent needs PNG output, the one format here with an alpha channel"},
      {"TransparentPpmBatch", [](const fs::path&) {},
       "--edges edges.txt -o b-%d.ppm --fill transparent", 2,
       "--fill transparent needs PNG output, the one format here with an alpha channel"},
      {"NothingToDo", [](const fs::path&) {}, "1 2 3 4", 2,
       "nothing to do: give -o OUT.png|OUT.ppm|OUT.jpg|OUT.webp, --info or --direction (try "
       "--help)"},
  };
}

// Each case gets its own folder, which is removed afterwards, so the files of one case cannot show
// up in another's listing.
class FailureTest : public testing::TestWithParam<FailureCase> {
 protected:
  void SetUp() override { dir_ = FreshDirectory("failure"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Paths below the folder at any depth, relative to it, so that a file left inside a subfolder is
// noticed as well.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(fs::relative(entry.path(), dir).string());
  }
  // Directory iteration comes in no set order; without sorting, two listings of the same files
  // could compare unequal.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(FailureTest, FailsCleanlyWithItsMessage) {
  const FailureCase& c = GetParam();
  c.prepare(dir_);
  // Taken after the inputs are made and before the tool runs, so that any difference later on
  // comes from the tool.
  const std::vector<std::string> before = Listing(dir_);
  std::string args = c.args;
  // rfind from position 0 matches only at the very start. Cases with presses of their own
  // therefore put them first, and so does PictureWithoutName, where added presses would become the
  // missing value. PictureTwice gets four extra numbers, yet the repeated option is what has to be
  // reported.
  if (args.rfind("--picture", 0) == 0) args += kPresses;
  // The tool runs in the case's folder, so the relative names in the arguments find the prepared
  // files and come back unchanged in the messages.
  const CommandResult r = RunCommand(std::string(SWIVLET_ROTATE) + " " + args, dir_);
  EXPECT_EQ(r.status, c.status);
  // Standard output has to stay empty even with --info or --direction, so no partial result may be
  // printed before the failure.
  EXPECT_EQ(r.out, "");
  const std::string prefix = std::string("swivlet-rotate: ") + c.message;
  // Only the start is compared, which leaves the rest open, such as a library's own words after
  // "corrupt or truncated PNG data (".
  EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
  // Exactly one line break, the final one. A name that holds a line break must therefore be shown
  // escaped, as in "a\nb.jpg", or the count would be 2.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // The names must match exactly, so a leftover output or temporary file fails the case, and so
  // does an input that has gone missing.
  EXPECT_EQ(Listing(dir_), before) << "no output file, no temporary file";
}

// The table is built once, and each case's name becomes part of its test's name, so names must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, FailureTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
