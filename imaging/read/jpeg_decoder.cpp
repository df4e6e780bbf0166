#include "jpeg_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jerror.h>

#include "byte_stream.h"
#include "exif_orientation.h"
#include "icc_profile.h"
#include "imaging/jpeg_trap.h"

namespace {

// The library's working memory, whole-image coefficient buffers included, stays
// below this; beyond it the library reports an error instead of exhausting the
// machine on a small file that announces a huge progressive picture.
constexpr long kLibraryMemoryLimit = 1L << 30;

// The library's source manager over a ByteStream: a chunk at a time. At the
// stream's end it hands over an end-of-image marker after a warning, as the
// library's own sources do.
struct StreamSource {
  jpeg_source_mgr manager;  // first: the library hands back a pointer to it
  ByteStream* stream = nullptr;
  JOCTET buffer[1 << 16];

  static void Init(j_decompress_ptr) {}
  static boolean Fill(j_decompress_ptr cinfo) {
    auto& source = *reinterpret_cast<StreamSource*>(cinfo->src);
    std::size_t got = source.stream->Read(source.buffer, sizeof source.buffer);
    if (got == 0) {
      if (!source.stream->Failure().empty()) {
        const auto common = reinterpret_cast<j_common_ptr>(cinfo);
        TrapOf(common).own = source.stream->Failure();
        JumpOut(common);
      }
      WARNMS(cinfo, JWRN_JPEG_EOF);
      source.buffer[0] = 0xFF;
      source.buffer[1] = JPEG_EOI;
      got = 2;
    }
    source.manager.next_input_byte = source.buffer;
    source.manager.bytes_in_buffer = got;
    return TRUE;
  }
  static void Skip(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr& manager = *cinfo->src;
    while (count > static_cast<long>(manager.bytes_in_buffer)) {
      count -= static_cast<long>(manager.bytes_in_buffer);
      Fill(cinfo);
    }
    if (count > 0) {
      manager.next_input_byte += count;
      manager.bytes_in_buffer -= static_cast<std::size_t>(count);
    }
  }
  static void Term(j_decompress_ptr) {}
};

// Refuses the scan after the last one allowed as soon as it begins, and ends
// decoding once told to stop: libjpeg calls the monitor between the rows of
// every scan it reads and before each line it gives.
struct ScanLimit {
  jpeg_progress_mgr manager;  // first: the library hands back a pointer to it
  int maxScans = 0;
  std::function<bool()> stopped;

  static void Check(j_common_ptr cinfo) {
    auto& limit = *reinterpret_cast<ScanLimit*>(cinfo->progress);
    const int scan = reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number;
    if (scan > limit.maxScans) {
      TrapOf(cinfo).own = "JPEG of more than " + std::to_string(limit.maxScans) +
                          " scans is over the limit of " + std::to_string(limit.maxScans) +
                          " scans";
      JumpOut(cinfo);
    }
    if (limit.stopped && limit.stopped()) {
      TrapOf(cinfo).own = "stopped";
      JumpOut(cinfo);
    }
  }
};

// One decompressor over a stream in memory or a ByteStream; the destructor
// frees whatever the library allocated, however far it got.
class Decompressor {
 public:
  Decompressor() { cinfo_.err = JpegTrapManager(trap_); }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo_); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  void ReadHeader(std::span<const std::uint8_t> stream) {
    Guarded(trap_, [this, stream] {
      Create();
      jpeg_mem_src(&cinfo_, stream.data(), static_cast<unsigned long>(stream.size()));
      jpeg_read_header(&cinfo_, TRUE);
    });
  }

  void ReadHeader(ByteStream& stream, int maxScans) {
    trap_.fileRules = true;
    source_.stream = &stream;
    source_.manager.init_source = StreamSource::Init;
    source_.manager.fill_input_buffer = StreamSource::Fill;
    source_.manager.skip_input_data = StreamSource::Skip;
    source_.manager.resync_to_restart = jpeg_resync_to_restart;
    source_.manager.term_source = StreamSource::Term;
    scans_.manager.progress_monitor = ScanLimit::Check;
    scans_.maxScans = maxScans;
    Guarded(trap_, [this] {
      Create();
      cinfo_.src = &source_.manager;
      cinfo_.progress = &scans_.manager;
      // Kept for the orientation and the colour profile.
      jpeg_save_markers(&cinfo_, JPEG_APP0 + 1, 0xFFFF);
      jpeg_save_markers(&cinfo_, JPEG_APP0 + 2, 0xFFFF);
      jpeg_read_header(&cinfo_, TRUE);
    });
  }

  jpeg_decompress_struct& Info() { return cinfo_; }
  JpegTrap& Trap() { return trap_; }
  void StopWhen(std::function<bool()> stopped) { scans_.stopped = std::move(stopped); }

 private:
  void Create() {
    jpeg_create_decompress(&cinfo_);
    cinfo_.mem->max_memory_to_use = kLibraryMemoryLimit;
  }

  jpeg_decompress_struct cinfo_{};
  JpegTrap trap_{};
  StreamSource source_{};
  ScanLimit scans_{};
};

void ApplySettings(jpeg_decompress_struct& cinfo) {
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  // A one-component stream stays grey (the header's default) and is widened
  // below; every other stream must come out as RGB, or the library refuses it.
  if (cinfo.out_color_space != JCS_GRAYSCALE) cinfo.out_color_space = JCS_RGB;
  cinfo.dct_method = JDCT_FLOAT;
  cinfo.do_fancy_upsampling = TRUE;
  cinfo.do_block_smoothing = TRUE;
  cinfo.quantize_colors = FALSE;
  cinfo.buffered_image = FALSE;
  cinfo.raw_data_out = FALSE;
  cinfo.output_gamma = 1.0;
}

bool IsInk(const jpeg_decompress_struct& cinfo) {
  return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

// 255 (1 - a)(1 - b) for ink values a = inkA / 255 and b = inkB / 255, from
// the "paper left" amounts 255 - ink: rounded to nearest (p / 255 never ends
// in exactly one half, 255 being odd).
std::uint8_t InkToLight(unsigned paperA, unsigned paperB) {
  return static_cast<std::uint8_t>((paperA * paperB + 127) / 255);
}

// One decoded line as RGB triples, whatever the library's output was.
void ToRgb(const jpeg_decompress_struct& cinfo, const JSAMPLE* line, std::uint8_t* rgb) {
  const std::size_t width = cinfo.output_width;
  if (cinfo.out_color_space == JCS_GRAYSCALE) {
    for (std::size_t x = 0; x < width; ++x) rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = line[x];
  } else if (cinfo.out_color_space == JCS_CMYK) {
    // Stored inverted (Adobe) the value is already the paper left; otherwise
    // it is the ink.
    const bool inverted = cinfo.saw_Adobe_marker;
    for (std::size_t x = 0; x < width; ++x, line += 4, rgb += 3) {
      unsigned paper[4];
      for (int k = 0; k < 4; ++k) paper[k] = inverted ? line[k] : 255u - line[k];
      rgb[0] = InkToLight(paper[0], paper[3]);
      rgb[1] = InkToLight(paper[1], paper[3]);
      rgb[2] = InkToLight(paper[2], paper[3]);
    }
  }
}

}  // namespace

JpegHeader ReadJpegHeader(std::span<const std::uint8_t> stream) {
  Decompressor d;
  d.ReadHeader(stream);
  jpeg_decompress_struct& cinfo = d.Info();
  JpegHeader header;
  header.width = static_cast<int>(cinfo.image_width);
  header.height = static_cast<int>(cinfo.image_height);
  header.greyscale = cinfo.num_components == 1;
  header.severalScans = jpeg_has_multiple_scans(&cinfo) != FALSE;
  return header;
}

void DecodeJpeg(std::span<const std::uint8_t> stream, JpegSink& sink) {
  Decompressor d;
  d.ReadHeader(stream);
  jpeg_decompress_struct& cinfo = d.Info();
  ApplySettings(cinfo);
  Guarded(d.Trap(), [&cinfo] { jpeg_calc_output_dimensions(&cinfo); });
  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  sink.Begin(width, height);
  Guarded(d.Trap(), [&cinfo] { jpeg_start_decompress(&cinfo); });

  const bool grey = cinfo.output_components == 1;
  std::vector<JSAMPLE> line(static_cast<std::size_t>(width) * cinfo.output_components);
  std::vector<std::uint8_t> rgb(grey ? static_cast<std::size_t>(width) * 3 : 0);
  for (int row = 0; row < height; ++row) {
    JSAMPROW target = line.data();
    Guarded(d.Trap(), [&cinfo, target] {
      JSAMPROW rows[1] = {target};
      jpeg_read_scanlines(&cinfo, rows, 1);
    });
    if (grey) {
      ToRgb(cinfo, line.data(), rgb.data());
      sink.Line(row, rgb.data());
    } else {
      sink.Line(row, line.data());
    }
  }
  Guarded(d.Trap(), [&cinfo] { jpeg_finish_decompress(&cinfo); });
}

struct JpegFileDecoder::State {
  Decompressor d;
  std::vector<JSAMPLE> line;
  std::vector<std::uint8_t> rgb;
  int lineStart = 0;
  int orientation = 1;
  std::vector<std::uint8_t> iccProfile;
};

namespace {

int SavedOrientation(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
    const std::span<const std::uint8_t> data(m->data, m->data_length);
    if (m->marker == JPEG_APP0 + 1 && data.size() >= 6 &&
        std::memcmp(data.data(), "Exif\0", 6) == 0)
      return ExifBlockOrientation(data);
  }
  return 1;
}

// The library's assembly of the chunks. Damaged chunks only warn, and a
// warning is not to end the reading of a sound picture here: the rules that
// make warnings fatal are off for this one call.
std::vector<std::uint8_t> SavedRgbProfile(jpeg_decompress_struct& cinfo, JpegTrap& trap) {
  if (cinfo.num_components != 3 || IsInk(cinfo)) return {};
  JOCTET* data = nullptr;
  unsigned int length = 0;
  trap.fileRules = false;
  try {
    Guarded(trap, [&] { jpeg_read_icc_profile(&cinfo, &data, &length); });
  } catch (...) {
    data = nullptr;
  }
  trap.fileRules = true;
  std::vector<std::uint8_t> profile;
  if (data != nullptr) {
    profile.assign(data, data + length);
    std::free(data);
  }
  return IsRgbIccProfile(profile) ? profile : std::vector<std::uint8_t>{};
}

}  // namespace

JpegFileDecoder::JpegFileDecoder(ByteStream& stream, int maxScans) : state_(new State) {
  state_->d.ReadHeader(stream, maxScans);
  jpeg_decompress_struct& cinfo = state_->d.Info();
  ApplySettings(cinfo);
  if (IsInk(cinfo)) cinfo.out_color_space = JCS_CMYK;  // turned into RGB line by line
  Guarded(state_->d.Trap(), [&cinfo] { jpeg_calc_output_dimensions(&cinfo); });
  state_->orientation = SavedOrientation(cinfo);
  state_->iccProfile = SavedRgbProfile(cinfo, state_->d.Trap());
}

int JpegFileDecoder::Orientation() const { return state_->orientation; }

const std::vector<std::uint8_t>& JpegFileDecoder::IccProfile() const { return state_->iccProfile; }

JpegFileDecoder::~JpegFileDecoder() = default;

int JpegFileDecoder::Width() const { return static_cast<int>(state_->d.Info().output_width); }
int JpegFileDecoder::Height() const { return static_cast<int>(state_->d.Info().output_height); }
bool JpegFileDecoder::SeveralScans() const {
  return jpeg_has_multiple_scans(&state_->d.Info()) != FALSE;
}

void JpegFileDecoder::ScaleDown(int denominator) {
  jpeg_decompress_struct& cinfo = state_->d.Info();
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(denominator);
  Guarded(state_->d.Trap(), [&cinfo] { jpeg_calc_output_dimensions(&cinfo); });
}

void JpegFileDecoder::Start() {
  jpeg_decompress_struct& cinfo = state_->d.Info();
  Guarded(state_->d.Trap(), [&cinfo] { jpeg_start_decompress(&cinfo); });
  state_->line.resize(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components);
  if (cinfo.out_color_space != JCS_RGB) state_->rgb.resize(std::size_t{3} * cinfo.output_width);
}

const std::uint8_t* JpegFileDecoder::ReadLine() {
  jpeg_decompress_struct& cinfo = state_->d.Info();
  JSAMPROW target = state_->line.data();
  Guarded(state_->d.Trap(), [&cinfo, target] {
    JSAMPROW rows[1] = {target};
    jpeg_read_scanlines(&cinfo, rows, 1);
  });
  if (cinfo.out_color_space == JCS_RGB) return state_->line.data();
  ToRgb(cinfo, state_->line.data(), state_->rgb.data());
  return state_->rgb.data();
}

void JpegFileDecoder::Finish() {
  jpeg_decompress_struct& cinfo = state_->d.Info();
  Guarded(state_->d.Trap(), [&cinfo] { jpeg_finish_decompress(&cinfo); });
}

void JpegFileDecoder::StopWhen(std::function<bool()> stopped) {
  state_->d.StopWhen(std::move(stopped));
}

void JpegFileDecoder::CropColumns(int first, int last) {
  jpeg_decompress_struct& cinfo = state_->d.Info();
  const int width = static_cast<int>(cinfo.output_width);
  const int mcu = cinfo.max_h_samp_factor * cinfo.min_DCT_scaled_size;
  const int from = std::max(0, first - mcu);
  const int to = std::min(width - 1, last + mcu);
  if (from == 0 && to == width - 1) return;
  // The library moves the start left to an MCU boundary and widens to match.
  JDIMENSION start = static_cast<JDIMENSION>(from),
             columns = static_cast<JDIMENSION>(to - from + 1);
  Guarded(state_->d.Trap(), [&] { jpeg_crop_scanline(&cinfo, &start, &columns); });
  state_->lineStart = static_cast<int>(start);
}

int JpegFileDecoder::LineStart() const { return state_->lineStart; }

void JpegFileDecoder::SkipLines(int count) {
  jpeg_decompress_struct& cinfo = state_->d.Info();
  const int mcu = cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size;
  const int skipped = std::max(0, count - mcu);
  if (skipped > 0) {
    Guarded(state_->d.Trap(),
            [&] { jpeg_skip_scanlines(&cinfo, static_cast<JDIMENSION>(skipped)); });
  }
  for (int k = skipped; k < count; ++k) ReadLine();
}
