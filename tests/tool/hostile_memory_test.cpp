// swivlet-rotate's memory on files that declare far more than they hold: a
// TIFF of 32,768 samples a pixel, and PNGs (plain and interlaced) cut short
// under a raised --max-megapixels. Each run fails in one line, and the child's peak resident
// memory (from wait4) stays small: what a read costs follows what the file
// holds, not what its header declares.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "tests/support/command.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// What the tool would take for the files below before it bounded them was
// a gigabyte and more; a run that reads nothing much needs a few megabytes.
constexpr long kMostKilobytes = 64 * 1024;

struct Measured {
  int status = -1;
  std::string err;
  long peakKilobytes = 0;
};

// The tool run in `dir` with `args`, its standard error kept, its peak
// resident memory as the kernel counted it.
Measured RunMeasured(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path err = dir / ".stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(SWIVLET_ROTATE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || chdir(dir.c_str()) != 0 || dup2(fd, 2) < 0) _exit(127);
    execv(SWIVLET_ROTATE, argv.data());
    _exit(127);
  }
  Measured m;
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return m;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.err = Slurp(err);
  m.peakKilobytes = usage.ru_maxrss;
  return m;
}

void Put32(Bytes& out, std::uint32_t v, bool big) {
  for (int k = 0; k < 4; ++k)
    out.push_back(static_cast<std::uint8_t>(v >> (8 * (big ? 3 - k : k))));
}

// `size` zero bytes, deflated as one zlib stream.
Bytes DeflatedZeros(std::size_t size) {
  const std::vector<std::uint8_t> zeros(1 << 20, 0);
  z_stream z{};
  deflateInit(&z, 1);
  Bytes out;
  std::uint8_t piece[1 << 16];
  for (std::size_t left = size;;) {
    const std::size_t now = std::min(left, zeros.size());
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(now);
    left -= now;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int code = Z_OK;
    do {
      z.next_out = piece;
      z.avail_out = sizeof piece;
      code = deflate(&z, flush);
      out.insert(out.end(), piece, piece + (sizeof piece - z.avail_out));
    } while (z.avail_out == 0);
    if (code == Z_STREAM_END) break;
  }
  deflateEnd(&z);
  return out;
}

// 128 x 128 grey pixels of 32,768 16-bit samples each, in Deflate strips of
// 16 rows (128 MiB decoded each) that all point at one strip of zeros.
Bytes ThousandsOfSamplesTiff() {
  constexpr std::uint32_t kSide = 128, kSamples = 32768, kRows = 16, kStrips = kSide / kRows;
  const Bytes strip = DeflatedZeros(std::size_t{kSide} * kRows * kSamples * 2);
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  const std::uint32_t ifd = 8, entries = 10, arrays = ifd + 2 + 12 * entries + 4;
  const std::uint32_t data = arrays + 8 * kStrips;
  const Entry table[] = {
      {256, 3, 1, kSide},    {257, 3, 1, kSide}, {258, 3, 1, 16},
      {259, 3, 1, 8},        {262, 3, 1, 1},     {273, 4, kStrips, arrays},
      {277, 3, 1, kSamples}, {278, 3, 1, kRows}, {279, 4, kStrips, arrays + 4 * kStrips},
      {284, 3, 1, 1}};
  Bytes out = {'I', 'I', 42, 0};
  Put32(out, ifd, false);
  out.push_back(entries);
  out.push_back(0);
  for (const Entry& e : table) {
    out.insert(out.end(), {static_cast<std::uint8_t>(e.tag), static_cast<std::uint8_t>(e.tag >> 8),
                           static_cast<std::uint8_t>(e.type), 0});
    Put32(out, e.count, false);
    Put32(out, e.value, false);  // a SHORT sits in the first two bytes
  }
  Put32(out, 0, false);
  for (std::uint32_t k = 0; k < kStrips; ++k) Put32(out, data, false);
  for (std::uint32_t k = 0; k < kStrips; ++k)
    Put32(out, static_cast<std::uint32_t>(strip.size()), false);
  out.insert(out.end(), strip.begin(), strip.end());
  return out;
}

void PutPngChunk(Bytes& out, const char* type, const Bytes& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()), true);
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, static_cast<std::uint32_t>(crc32_z(0, out.data() + start, out.size() - start)), true);
}

// A 20,000 x 20,000 RGB picture (1.2 GB of pixels) whose file ends after
// ten rows of data.
Bytes CutShortPng(bool interlaced) {
  constexpr std::uint32_t kSide = 20000;
  Bytes header;
  Put32(header, kSide, true);
  Put32(header, kSide, true);
  header.insert(header.end(), {8, 2, 0, 0, static_cast<std::uint8_t>(interlaced)});
  Bytes rows(10 * (1 + 3 * std::size_t{kSide}), 0);
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  Bytes packed(size);
  compress(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
  packed.resize(size);
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutPngChunk(out, "IHDR", header);
  PutPngChunk(out, "IDAT", packed);
  return out;
}

struct MemoryRun {
  const char* name;
  std::function<Bytes()> file;
  std::string picture;
  std::vector<std::string> args;
  std::string message;  // the one line on standard error
};
void PrintTo(const MemoryRun& r, std::ostream* os) { *os << r.name; }

const MemoryRun kRuns[] = {
    {"TiffOfThousandsOfSamples",
     ThousandsOfSamplesTiff,
     "samples.tif",
     {"10", "10", "60", "40", "-o", "out.png"},
     "swivlet-rotate: samples.tif: TIFF of 32768 samples a pixel is not read (at most 6 for its "
     "colour model: 1 colour, an alpha and 4 extra samples)\n"},
    // Far down, only the rows above the block are read; at the bottom, every
    // row; interlaced, the whole picture for any block.
    {"PngCutShortFarDown",
     [] { return CutShortPng(false); },
     "cut.png",
     {"10", "19000", "60", "19000", "-o", "out.png", "--max-megapixels", "1000"},
     "swivlet-rotate: cut.png: corrupt or truncated PNG data (Not enough image data)\n"},
    {"PngCutShortAtTheBottom",
     [] { return CutShortPng(false); },
     "cut.png",
     {"10", "19999", "60", "19999", "-o", "out.png", "--max-megapixels", "1000"},
     "swivlet-rotate: cut.png: corrupt or truncated PNG data (Not enough image data)\n"},
    {"InterlacedPngCutShort",
     [] { return CutShortPng(true); },
     "cut.png",
     {"10", "10", "60", "40", "-o", "out.png", "--max-megapixels", "1000"},
     "swivlet-rotate: cut.png: corrupt or truncated PNG data (Not enough image data)\n"},
};

class HostileMemoryTest : public testing::TestWithParam<MemoryRun> {
 protected:
  void SetUp() override { dir_ = FreshDirectory("hostile-memory"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(HostileMemoryTest, FailsInOneLineWithLittleMemory) {
  const MemoryRun& r = GetParam();
  const Bytes bytes = r.file();
  std::ofstream(dir_ / r.picture, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::vector<std::string> args{"--picture", r.picture};
  args.insert(args.end(), r.args.begin(), r.args.end());
  const Measured m = RunMeasured(dir_, args);
  EXPECT_EQ(m.status, 1);
  EXPECT_EQ(m.err, r.message);
  EXPECT_GT(m.peakKilobytes, 0);
  EXPECT_LT(m.peakKilobytes, kMostKilobytes) << "peak resident memory in kilobytes";
  EXPECT_FALSE(fs::exists(dir_ / "out.png"));
}

INSTANTIATE_TEST_SUITE_P(Files, HostileMemoryTest, testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
