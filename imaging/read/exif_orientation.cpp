#include "exif_orientation.h"

#include <cstring>
#include <memory>
#include <vector>

#include <libexif/exif-data.h>

namespace {

constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

struct ExifDataFree {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

}  // namespace

int ExifBlockOrientation(std::span<const std::uint8_t> app1) {
  // libexif would otherwise go looking for a header further on, as in a whole
  // JPEG file; a block is one block.
  if (app1.size() < sizeof kExifHeader ||
      std::memcmp(app1.data(), kExifHeader, sizeof kExifHeader) != 0) {
    return 1;
  }
  const std::unique_ptr<ExifData, ExifDataFree> data(exif_data_new());
  if (!data) return 1;
  // Only the one tag is read: nothing is to be checked, mended or added.
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data.get(), app1.data(), static_cast<unsigned>(app1.size()));
  const ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 ||
      entry->data == nullptr || entry->size < 2) {
    return 1;
  }
  const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
  return value >= 1 && value <= 8 ? value : 1;
}

int ExifChunkOrientation(std::span<const std::uint8_t> exif) {
  std::vector<std::uint8_t> block(std::begin(kExifHeader), std::end(kExifHeader));
  block.insert(block.end(), exif.begin(), exif.end());
  return ExifBlockOrientation(block);
}
