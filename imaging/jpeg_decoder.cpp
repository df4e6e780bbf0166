#include "jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h wants FILE declared
#include <vector>

#include <jpeglib.h>

#include "exception.h"

namespace {

// The library's working memory, whole-image coefficient buffers included, stays
// below this; beyond it the library reports an error instead of exhausting the
// machine on a small file that announces a huge progressive picture.
constexpr long kLibraryMemoryLimit = 1L << 30;

struct ErrorTrap {
  jpeg_error_mgr manager;  // first: the library hands back a pointer to it
  std::jmp_buf jump;
  int code = 0;
  JpegWarnings warnings;
};

ErrorTrap& TrapOf(j_common_ptr cinfo) { return *reinterpret_cast<ErrorTrap*>(cinfo->err); }

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  ErrorTrap& trap = TrapOf(cinfo);
  trap.code = cinfo->err->msg_code;
  std::longjmp(trap.jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  JpegWarnings& w = TrapOf(cinfo).warnings;
  if (w.count++ == 0) w.firstCode = cinfo->err->msg_code;
}

void OutputMessage(j_common_ptr) {}

// Runs library calls whose fatal errors land back here. The library jumps over
// the frames of `call` only, which must hold nothing that needs destroying.
template <class Call>
void Guarded(ErrorTrap& trap, const Call& call) {
  if (setjmp(trap.jump) != 0) throw EJPEG(trap.code);
  call();
}

// One decompressor over a stream in memory; the destructor frees whatever the
// library allocated, however far it got.
class Decompressor {
 public:
  explicit Decompressor(std::span<const std::uint8_t> stream) : stream_(stream) {
    cinfo_.err = jpeg_std_error(&trap_.manager);
    trap_.manager.error_exit = ErrorExit;
    trap_.manager.emit_message = EmitMessage;
    trap_.manager.output_message = OutputMessage;
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo_); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  void ReadHeader() {
    Guarded(trap_, [this] {
      jpeg_create_decompress(&cinfo_);
      cinfo_.mem->max_memory_to_use = kLibraryMemoryLimit;
      jpeg_mem_src(&cinfo_, stream_.data(), static_cast<unsigned long>(stream_.size()));
      jpeg_read_header(&cinfo_, TRUE);
    });
  }

  jpeg_decompress_struct& Info() { return cinfo_; }
  ErrorTrap& Trap() { return trap_; }

 private:
  std::span<const std::uint8_t> stream_;
  jpeg_decompress_struct cinfo_{};
  ErrorTrap trap_{};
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

}  // namespace

JpegHeader ReadJpegHeader(std::span<const std::uint8_t> stream) {
  Decompressor d(stream);
  d.ReadHeader();
  jpeg_decompress_struct& cinfo = d.Info();
  JpegHeader header;
  header.width = static_cast<int>(cinfo.image_width);
  header.height = static_cast<int>(cinfo.image_height);
  header.greyscale = cinfo.num_components == 1;
  header.severalScans = jpeg_has_multiple_scans(&cinfo) != FALSE;
  return header;
}

JpegWarnings DecodeJpeg(std::span<const std::uint8_t> stream, JpegSink& sink) {
  Decompressor d(stream);
  d.ReadHeader();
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
      for (int x = 0; x < width; ++x) rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = line[x];
      sink.Line(row, rgb.data());
    } else {
      sink.Line(row, line.data());
    }
  }
  Guarded(d.Trap(), [&cinfo] { jpeg_finish_decompress(&cinfo); });
  return d.Trap().warnings;
}
