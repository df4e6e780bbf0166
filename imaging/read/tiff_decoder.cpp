#include "tiff_decoder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include "imaging/exception.h"
#include "tiff_samples.h"

namespace {

// The most libtiff may allocate at once for what it reads itself (tag arrays,
// compressed tiles): a file cannot make it ask for gigabytes.
constexpr tmsize_t kMaxLibraryAlloc = 256 << 20;

std::int64_t SaturatingProduct(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? INT64_MAX : product;
}

// Where libtiff reads from: a descriptor read with pread, or memory.
struct Source {
  int fd = -1;
  std::span<const std::uint8_t> bytes;
  std::uint64_t size = 0;
  std::uint64_t at = 0;
};

tmsize_t ReadProc(thandle_t handle, void* to, tmsize_t count) {
  Source& s = *static_cast<Source*>(handle);
  if (count <= 0) return 0;
  auto* out = static_cast<std::uint8_t*>(to);
  std::uint64_t want = static_cast<std::uint64_t>(count);
  if (s.fd < 0) {
    // libtiff may seek past the end; a pointer is formed only inside the bytes.
    if (s.at >= s.size) return 0;
    want = std::min(want, s.size - s.at);
    std::copy_n(s.bytes.data() + s.at, want, out);
    s.at += want;
    return static_cast<tmsize_t>(want);
  }
  std::uint64_t got = 0;
  while (got < want) {
    const ssize_t n = pread(s.fd, out + got, want - got, static_cast<off_t>(s.at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::uint64_t>(n);
  }
  s.at += got;
  return static_cast<tmsize_t>(got);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  Source& s = *static_cast<Source*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = s.at;
  if (whence == SEEK_END) base = s.size;
  s.at = base + offset;
  return s.at;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<Source*>(handle)->size; }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// One decoded tile or strip: its place in the picture and its pixels, `width`
// to a row (a tile's whole width, past the picture's edge too).
struct Chunk {
  int x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<Colour> pixels;
};

// One libtiff handle on the file, open at the page: its own read position
// and its own first error, so that threads holding different handles decode
// at once. libtiff's state is per handle and the file is read with pread (or
// from memory), so no two handles share anything that moves.
struct TiffHandle {
  Source source;
  TIFF* tiff = nullptr;
  std::string firstError;  // libtiff's words, until a failure is reported

  TiffHandle() = default;
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;
  ~TiffHandle() {
    if (tiff != nullptr) TIFFClose(tiff);
  }

  // Throws the failure, in libtiff's words where it gave some.
  [[noreturn]] void Fail(const std::string& what) {
    std::string message = what;
    if (!firstError.empty()) message += " (" + firstError + ")";
    firstError.clear();
    std::replace(message.begin(), message.end(), '\n', ' ');
    throw Exception(message);
  }
};

// A tile or strip that one thread is decoding; the others that want it wait
// for it instead of decoding it again.
struct PendingChunk {
  bool done = false;
  std::shared_ptr<const Chunk> chunk;
  std::exception_ptr failure;
};

}  // namespace

struct TiffFileDecoder::State {
  Source source;  // where every handle reads from, each at its own place
  int page = 0;
  TiffLayout layout;
  int width = 0, height = 0;
  int chunkWidth = 0, chunkHeight = 0;
  bool tiled = false;
  bool jpegYcbcr = false;  // JPEG's YCbCr, which each handle is told to give as RGB
  int orientation = 1;
  std::vector<std::uint8_t> icc;
  std::atomic<std::int64_t> decodes{0};

  // Guards the idle handles, the cache and the chunks being decoded; never
  // held while a chunk is decoded.
  std::mutex mutex;
  std::condition_variable decoded;  // a pending chunk is done
  std::vector<std::unique_ptr<TiffHandle>> idle;
  std::unordered_map<std::int64_t, std::shared_ptr<PendingChunk>> pending;
  std::list<std::pair<std::int64_t, std::shared_ptr<const Chunk>>> recent;  // newest first
  std::unordered_map<std::int64_t, decltype(recent)::iterator> cached;
  std::size_t cachedBytes = 0;

  // The directory read, as an offset: asked for, or else the page's; once
  // the first handle is open, where every later one goes.
  std::uint64_t directory = 0;
  bool opened = false;

  void Open(int page, std::int64_t maxSide, std::uint64_t at);
  std::unique_ptr<TiffHandle> OpenHandle();
  void ReadLayout(TiffHandle& h);
  std::unique_ptr<TiffHandle> TakeHandle();
  void GiveHandle(std::unique_ptr<TiffHandle> h);
  std::shared_ptr<const Chunk> Decode(int column, int row);
  std::shared_ptr<const Chunk> Get(int column, int row, bool keep);
  void Keep(std::int64_t key, const std::shared_ptr<const Chunk>& chunk);
};

namespace {

// Keeps libtiff's first error, in the string `user` points to.
int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto& first = *static_cast<std::string*>(user);
  if (first.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    first = (module != nullptr && *module != '\0' ? std::string(module) + ": " : "") + text;
  }
  return 1;  // handled: nothing printed
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

std::unique_ptr<TiffHandle> TiffFileDecoder::State::OpenHandle() {
  // Handlers that print are switched off for the process: libtiff calls them
  // only where no per-file handler is given, which never happens here.
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
  auto h = std::make_unique<TiffHandle>();
  h->source = source;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) throw Exception("out of memory");
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAlloc);
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &h->firstError);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, nullptr);
  // "O": tile and strip positions are read as they are needed, so a file
  // declaring millions of tiles costs nothing until one is read.
  h->tiff = TIFFClientOpenExt("TIFF", "rO", &h->source, ReadProc, WriteProc, SeekProc, CloseProc,
                              SizeProc, MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (h->tiff == nullptr) h->Fail("unreadable TIFF");
  if (opened) {
    // The directory found by the first handle, straight away.
    if (!TIFFSetSubDirectory(h->tiff, directory)) h->Fail("unreadable TIFF directory");
  } else {
    if (page < 0 || page >= kMaxPages) {
      throw Exception("no page " + std::to_string(page) + " (pages count from 0, at most " +
                      std::to_string(kMaxPages) + ")");
    }
    if (page > 0 && !TIFFSetDirectory(h->tiff, static_cast<tdir_t>(page))) {
      throw Exception("no page " + std::to_string(page) + " in the file (pages count from 0)");
    }
    if (directory != 0 && !TIFFSetSubDirectory(h->tiff, directory)) {
      h->Fail("unreadable TIFF pyramid level");
    }
  }
  if (jpegYcbcr) TIFFSetField(h->tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  return h;
}

void TiffFileDecoder::State::Open(int pageAsked, std::int64_t maxSide, std::uint64_t at) {
  page = pageAsked;
  directory = at;
  std::unique_ptr<TiffHandle> h = OpenHandle();
  TIFF* tiff = h->tiff;
  directory = TIFFCurrentDirOffset(tiff);
  std::uint32_t w = 0, h32 = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h32);
  if (w > maxSide || h32 > maxSide) {
    throw Exception("picture of " + std::to_string(w) + " x " + std::to_string(h32) +
                    " pixels has a side over " + std::to_string(maxSide) + " pixels");
  }
  if (w == 0 || h32 == 0) throw Exception("TIFF picture of no pixels");
  width = static_cast<int>(w);
  height = static_cast<int>(h32);
  ReadLayout(*h);

  std::uint16_t o = 1;
  if (TIFFGetField(tiff, TIFFTAG_ORIENTATION, &o) && o >= 1 && o <= 8) orientation = o;
  std::uint32_t iccSize = 0;
  void* iccData = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccSize, &iccData) && iccData != nullptr) {
    const auto* begin = static_cast<const std::uint8_t*>(iccData);
    icc.assign(begin, begin + iccSize);
  }
  h->firstError.clear();  // what libtiff said of tags it could do without
  opened = true;
  idle.push_back(std::move(h));
}

void TiffFileDecoder::State::ReadLayout(TiffHandle& h) {
  TIFF* tiff = h.tiff;
  std::uint16_t bits = 1, samples = 1, format = SAMPLEFORMAT_UINT, photometric = 0;
  std::uint16_t planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) h.Fail("TIFF without a colour model");
  if (!TIFFIsCODECConfigured(compression)) {
    throw Exception("TIFF compression " + std::to_string(compression) +
                    " is not one this system's libtiff decodes");
  }
  if ((bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) ||
      format != SAMPLEFORMAT_UINT) {
    throw Exception("TIFF samples of " + std::to_string(bits) +
                    " bits or not unsigned integers are not read (1, 2, 4, 8 or 16 are)");
  }
  TiffLayout& l = layout;
  l.bits = bits;
  l.samples = samples;
  l.separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE: l.minIsWhite = true; [[fallthrough]];
    case PHOTOMETRIC_MINISBLACK: l.colours = 1; break;
    case PHOTOMETRIC_RGB: l.colours = 3; break;
    case PHOTOMETRIC_YCBCR:
      // JPEG's own colour conversion gives RGB; libtiff leaves other YCbCr alone.
      if (compression != COMPRESSION_JPEG)
        throw Exception("TIFF YCbCr is read only JPEG-compressed");
      jpegYcbcr = true;
      TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      l.colours = 3;
      break;
    case PHOTOMETRIC_PALETTE: {
      l.colours = 1;
      l.palette = true;
      std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
      if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || bits > 8) {
        h.Fail("TIFF palette picture without a colour map of up to 8 bits");
      }
      const std::size_t entries = std::size_t{1} << bits;
      l.colormap = {std::vector<std::uint16_t>(red, red + entries),
                    std::vector<std::uint16_t>(green, green + entries),
                    std::vector<std::uint16_t>(blue, blue + entries)};
      break;
    }
    default:
      throw Exception("TIFF colour model " + std::to_string(photometric) +
                      " is not read (grey, palette, RGB and JPEG's YCbCr are)");
  }
  if (samples < l.colours) h.Fail("TIFF with fewer samples than its colour model needs");
  // Every sample is decoded, so a file declaring thousands would cost
  // thousands of times the pixels the limit counts.
  if (const int most = l.colours + 1 + TiffFileDecoder::kMostExtraSamples; samples > most) {
    throw Exception("TIFF of " + std::to_string(samples) +
                    " samples a pixel is not read (at most " + std::to_string(most) +
                    " for its colour model: " + (l.colours == 1 ? "1 colour" : "3 colours") +
                    ", an alpha and " + std::to_string(TiffFileDecoder::kMostExtraSamples) +
                    " extra samples)");
  }
  std::uint16_t extraCount = 0;
  std::uint16_t* extra = nullptr;
  if (samples > l.colours && TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) &&
      extraCount > 0 &&
      (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA)) {
    l.alpha = l.colours;
    l.associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  }

  tiled = TIFFIsTiled(tiff) != 0;
  if (tiled) {
    std::uint32_t tw = 0, th = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &th);
    if (tw == 0 || th == 0) throw Exception("TIFF tiles of no pixels");
    if (tw > 1u << 16 || th > 1u << 16) throw Exception("TIFF tiles over 65536 pixels a side");
    chunkWidth = static_cast<int>(tw);
    chunkHeight = static_cast<int>(th);
  } else {
    std::uint32_t rows = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    if (rows == 0) throw Exception("TIFF strips of no rows");
    chunkWidth = width;
    chunkHeight =
        static_cast<int>(std::min<std::uint32_t>(rows, static_cast<std::uint32_t>(height)));
  }
}

std::unique_ptr<TiffHandle> TiffFileDecoder::State::TakeHandle() {
  {
    std::lock_guard lock(mutex);
    if (!idle.empty()) {
      std::unique_ptr<TiffHandle> h = std::move(idle.back());
      idle.pop_back();
      return h;
    }
  }
  // Every handle is busy: one more, so that no thread waits on another's
  // decode. There are never more than the threads reading at once.
  return OpenHandle();
}

void TiffFileDecoder::State::GiveHandle(std::unique_ptr<TiffHandle> h) {
  std::lock_guard lock(mutex);
  idle.push_back(std::move(h));
}

std::shared_ptr<const Chunk> TiffFileDecoder::State::Decode(int column, int row) {
  auto chunk = std::make_shared<Chunk>();
  chunk->x0 = column * chunkWidth;
  chunk->y0 = row * chunkHeight;
  chunk->width = chunkWidth;
  // A strip at the bottom holds only the picture's rows; a tile is whole.
  chunk->height = tiled ? chunkHeight : std::min(chunkHeight, height - chunk->y0);
  const int planes = layout.separate ? layout.samples : 1;
  const std::size_t planeBytes = TiffRowBytes(layout, chunk->width) * chunk->height;
  std::vector<std::uint8_t> bytes(planeBytes * planes);
  std::vector<const std::uint8_t*> starts;
  std::unique_ptr<TiffHandle> handle = TakeHandle();
  TIFF* tiff = handle->tiff;
  for (int p = 0; p < planes; ++p) {
    std::uint8_t* to = bytes.data() + planeBytes * p;
    starts.push_back(to);
    const auto x = static_cast<std::uint32_t>(chunk->x0), y = static_cast<std::uint32_t>(chunk->y0);
    const auto plane = static_cast<std::uint16_t>(p);
    const tmsize_t got = tiled ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x, y, 0, plane),
                                                     to, static_cast<tmsize_t>(planeBytes))
                               : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y, plane), to,
                                                      static_cast<tmsize_t>(planeBytes));
    if (got < 0) {
      handle->Fail("corrupt or truncated TIFF " + std::string(tiled ? "tile at " : "strip at ") +
                   std::to_string(x) + ", " + std::to_string(y));
    }
  }
  GiveHandle(std::move(handle));
  decodes.fetch_add(1, std::memory_order_relaxed);
  chunk->pixels.resize(static_cast<std::size_t>(chunk->width) * chunk->height);
  TiffChunkColours(layout, starts, chunk->width, chunk->height, chunk->pixels.data());
  return chunk;
}

void TiffFileDecoder::State::Keep(std::int64_t key, const std::shared_ptr<const Chunk>& chunk) {
  recent.emplace_front(key, chunk);
  cached[key] = recent.begin();
  cachedBytes += chunk->pixels.size() * sizeof(Colour);
  while (cachedBytes > kCacheBytes && recent.size() > 1) {
    cachedBytes -= recent.back().second->pixels.size() * sizeof(Colour);
    cached.erase(recent.back().first);
    recent.pop_back();
  }
}

std::shared_ptr<const Chunk> TiffFileDecoder::State::Get(int column, int row, bool keep) {
  const std::int64_t key =
      static_cast<std::int64_t>(row) * ((width + chunkWidth - 1) / chunkWidth) + column;
  std::shared_ptr<PendingChunk> mine;
  {
    std::unique_lock lock(mutex);
    if (const auto found = cached.find(key); found != cached.end()) {
      recent.splice(recent.begin(), recent, found->second);
      return found->second->second;
    }
    if (const auto found = pending.find(key); found != pending.end()) {
      const std::shared_ptr<PendingChunk> theirs = found->second;
      decoded.wait(lock, [&] { return theirs->done; });
      if (theirs->failure) std::rethrow_exception(theirs->failure);
      return theirs->chunk;
    }
    mine = pending.emplace(key, std::make_shared<PendingChunk>()).first->second;
  }
  // Decoded with no lock held: other threads decode other chunks meanwhile,
  // and those that want this one wait for it above.
  std::shared_ptr<const Chunk> chunk;
  std::exception_ptr failure;
  try {
    chunk = Decode(column, row);
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::lock_guard lock(mutex);
    mine->done = true;
    mine->chunk = chunk;
    mine->failure = failure;
    pending.erase(key);
    // A failed chunk is not kept: a later read tries it again, as a first did.
    if (keep && chunk) Keep(key, chunk);
  }
  decoded.notify_all();
  if (failure) std::rethrow_exception(failure);
  return chunk;
}

TiffFileDecoder::TiffFileDecoder(int fd, int page, std::int64_t maxSide, std::uint64_t directory)
    : state_(std::make_unique<State>()) {
  struct stat info {};
  if (fstat(fd, &info) != 0) throw Exception("cannot read the TIFF's size");
  state_->source.fd = fd;
  state_->source.size = static_cast<std::uint64_t>(info.st_size);
  state_->Open(page, maxSide, directory);
}

TiffFileDecoder::TiffFileDecoder(std::span<const std::uint8_t> bytes, int page,
                                 std::int64_t maxSide, std::uint64_t directory)
    : state_(std::make_unique<State>()) {
  state_->source.bytes = bytes;
  state_->source.size = bytes.size();
  state_->Open(page, maxSide, directory);
}

TiffFileDecoder::~TiffFileDecoder() = default;

int TiffFileDecoder::Width() const { return state_->width; }
int TiffFileDecoder::Height() const { return state_->height; }
int TiffFileDecoder::Orientation() const { return state_->orientation; }
std::vector<std::uint8_t> TiffFileDecoder::IccProfile() const { return state_->icc; }
bool TiffFileDecoder::HasAlpha() const { return state_->layout.alpha >= 0; }
int TiffFileDecoder::ChunkWidth() const { return state_->chunkWidth; }
int TiffFileDecoder::ChunkHeight() const { return state_->chunkHeight; }
std::int64_t TiffFileDecoder::ChunksDecoded() const {
  return state_->decodes.load(std::memory_order_relaxed);
}

std::int64_t TiffFileDecoder::DecodedPixels(const PictureRect& rect) const {
  if (rect.Empty()) return 0;
  const State& s = *state_;
  const std::int64_t columns = rect.x1 / s.chunkWidth - rect.x0 / s.chunkWidth + 1;
  const int firstRow = rect.y0 / s.chunkHeight, lastRow = rect.y1 / s.chunkHeight;
  // Rows of chunkWidth pixels decoded: a strip is the picture's width, and
  // the last one holds only the picture's rows; a tile is whole.
  std::int64_t rows = 0;
  if (!s.tiled) {
    rows =
        std::min<std::int64_t>(s.height, static_cast<std::int64_t>(lastRow + 1) * s.chunkHeight) -
        static_cast<std::int64_t>(firstRow) * s.chunkHeight;
  } else {
    rows = SaturatingProduct(SaturatingProduct(columns, lastRow - firstRow + 1), s.chunkHeight);
  }
  const std::int64_t pixels = SaturatingProduct(rows, s.chunkWidth);
  const std::int64_t planes = s.layout.separate ? s.layout.samples : 1;
  const std::int64_t bytes = SaturatingProduct(
      SaturatingProduct(rows, static_cast<std::int64_t>(TiffRowBytes(s.layout, s.chunkWidth))),
      planes);
  return std::max(pixels, bytes / kChargedBytesPerPixel + (bytes % kChargedBytesPerPixel != 0));
}

void TiffFileDecoder::ReadRect(const PictureRect& rect, Colour* to, std::ptrdiff_t stride,
                               bool cached) {
  State& s = *state_;
  for (int row = rect.y0 / s.chunkHeight; row <= rect.y1 / s.chunkHeight; ++row) {
    for (int column = rect.x0 / s.chunkWidth; column <= rect.x1 / s.chunkWidth; ++column) {
      const std::shared_ptr<const Chunk> chunk = s.Get(column, row, cached);
      const int x0 = std::max(rect.x0, chunk->x0);
      const int x1 = std::min(rect.x1, chunk->x0 + chunk->width - 1);
      const int y1 = std::min(rect.y1, chunk->y0 + chunk->height - 1);
      for (int y = std::max(rect.y0, chunk->y0); y <= y1; ++y) {
        const Colour* from = chunk->pixels.data() +
                             static_cast<std::ptrdiff_t>(y - chunk->y0) * chunk->width +
                             (x0 - chunk->x0);
        std::copy(from, from + (x1 - x0 + 1), to + (y - rect.y0) * stride + (x0 - rect.x0));
      }
    }
  }
}

TiffLevels TiffFileDecoder::Levels() {
  State& s = *state_;
  // The walk moves the handle's directory, so the handle is not given back.
  const std::unique_ptr<TiffHandle> h = s.TakeHandle();
  return ReadTiffLevels(h->tiff, h->firstError);
}
