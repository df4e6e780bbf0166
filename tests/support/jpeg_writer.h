// JPEGs written in the test with libjpeg itself, for what the reference tools
// cannot make: CMYK and YCCK pictures, and progressive streams with any
// number of legal scans (the tools stop at 100).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

struct JpegToWrite {
  int width = 16;
  int height = 16;
  int components = 3;                      // 1 grey, 3 RGB, 4 CMYK
  J_COLOR_SPACE stored = JCS_YCbCr;        // the colour space in the file
  bool adobeMarker = true;                 // only meaningful for four components
  int progressiveScans = 0;                // 0: one baseline scan
  std::vector<jpeg_scan_info> scanScript;  // used instead, when given
  // Samples in the order of `components`, row by row.
  std::vector<std::uint8_t> samples;
};

// The legal progression with the most scans: per component, the DC band and
// then each AC coefficient alone, each in eleven passes of successive
// approximation (the encoder's limit of Al = 10). `count` of them are kept.
inline std::vector<jpeg_scan_info> LongestProgression(int components, int count) {
  std::vector<jpeg_scan_info> scans;
  for (int c = 0; c < components; ++c) {
    for (int k = 0; k < 64; ++k) {
      for (int al = 10; al >= 0; --al) {
        jpeg_scan_info s{};
        s.comps_in_scan = 1;
        s.component_index[0] = c;
        s.Ss = s.Se = k;
        s.Ah = al == 10 ? 0 : al + 1;
        s.Al = al;
        scans.push_back(s);
      }
    }
  }
  if (count > static_cast<int>(scans.size())) throw std::runtime_error("no such progression");
  scans.resize(static_cast<std::size_t>(count));
  return scans;
}

inline std::vector<std::uint8_t> WriteJpeg(const JpegToWrite& p) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(p.width);
  cinfo.image_height = static_cast<JDIMENSION>(p.height);
  cinfo.input_components = p.components;
  cinfo.in_color_space = p.components == 1 ? JCS_GRAYSCALE : p.components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, p.stored);
  jpeg_set_quality(&cinfo, 100, TRUE);
  for (int c = 0; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  }
  cinfo.write_Adobe_marker = p.adobeMarker;
  std::vector<jpeg_scan_info> scans;
  if (p.progressiveScans > 0) scans = LongestProgression(cinfo.num_components, p.progressiveScans);
  if (!p.scanScript.empty()) scans = p.scanScript;
  if (!scans.empty()) {
    cinfo.scan_info = scans.data();
    cinfo.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < p.height; ++y) {
    JSAMPROW row = const_cast<JSAMPLE*>(p.samples.data()) +
                   static_cast<std::size_t>(y) * p.width * p.components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// A progressive grey JPEG whose last scan, all AC coefficients at full
// precision, is repeated until the stream has `scans` scans. The repeats are
// no breach of the progression the library checks (the same bits again), so
// only a limit on scans stops them.
inline std::vector<std::uint8_t> RepeatedScanJpeg(int width, int height, int scans) {
  JpegToWrite p;
  p.width = width;
  p.height = height;
  p.components = 1;
  p.stored = JCS_GRAYSCALE;
  for (int k = 0; k < width * height; ++k) p.samples.push_back(static_cast<std::uint8_t>(k * 7));
  jpeg_scan_info dc{}, ac{};
  dc.comps_in_scan = ac.comps_in_scan = 1;
  ac.Ss = 1;
  ac.Se = 63;
  p.scanScript = {dc, ac};
  std::vector<std::uint8_t> jpeg = WriteJpeg(p);
  std::size_t last = 0;  // the last start-of-scan marker
  for (std::size_t k = 0; k + 1 < jpeg.size(); ++k) {
    if (jpeg[k] == 0xFF && jpeg[k + 1] == 0xDA) last = k;
  }
  const std::vector<std::uint8_t> scan(jpeg.begin() + static_cast<std::ptrdiff_t>(last),
                                       jpeg.end() - 2);
  for (int k = 2; k < scans; ++k) jpeg.insert(jpeg.end() - 2, scan.begin(), scan.end());
  return jpeg;
}
