/*
 * Places a reader's stored pixels where viewers show them, through one OrientationMap. ReadRows
 * walks the stored rows in order, keeping its place in nextRow_; ReadRect and ReadRegion share
 * ReadTurned, which first maps the wanted rectangle back to the stored grid. Orientation 1 writes
 * straight into the caller's memory; the others pass through a temporary buffer.
 */
#include "oriented_reader.h"

#include <algorithm>
#include <vector>

OrientedReader::OrientedReader(PictureReader& reader, bool apply)
    : reader_(reader), map_(apply ? reader.Orientation() : 1, reader.Width(), reader.Height()) {}

void OrientedReader::ReadRows(Colour* picture, std::ptrdiff_t stride, int count) {
  // Cut by the stored height, since Height() is the stored width after a quarter turn. Calls after
  // the last stored row write nothing.
  count = std::min(count, reader_.Height() - nextRow_);
  if (count <= 0) return;
  if (map_.Orientation() == 1) {
    reader_.ReadRows(picture + nextRow_ * stride, stride, count);
    nextRow_ += count;
    return;
  }
  // A few stored rows at a time, so that turning costs a band of memory.
  constexpr int kBand = 32;
  const int W = reader_.Width();
  std::vector<Colour> band(static_cast<std::size_t>(W) * std::min(count, kBand));
  for (const int end = nextRow_ + count; nextRow_ < end;) {
    const int rows = std::min(kBand, end - nextRow_);
    reader_.ReadRows(band.data(), W, rows);
    // The stored band shows as a rectangle: its corners'.
    const PixelPlace a = map_.ShownPixel({0, nextRow_});
    const PixelPlace b = map_.ShownPixel({W - 1, nextRow_ + rows - 1});
    // Turning can exchange the corners, so min and max order them again. A stored 100 x 50 picture
    // turned by 180 degrees has rows 0 to 31 cornered at (99, 49) and (0, 18), so shown rows 18 to
    // 49.
    const PictureRect shown{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                            std::max(a.y, b.y)};
    map_.TurnRect(band.data(), W, WholeRegion(picture, stride, Width(), Height()).Part(shown));
    nextRow_ += rows;
  }
}

template <class Read>
void OrientedReader::ReadTurned(const PixelRegion& picture, const Read& read) {
  if (map_.Orientation() == 1) {
    read(picture);
    return;
  }
  if (picture.rect.Empty()) return;
  // The stored rectangle in memory of its own, then turned.
  RegionPicture stored(reader_.Width(), reader_.Height(), map_.StoredRect(picture.rect));
  read(stored.Pixels());
  map_.TurnRect(stored.Pixels().pixels, stored.Pixels().stride, picture);
}

void OrientedReader::ReadRect(const PixelRegion& picture) {
  ReadTurned(picture, [this](const PixelRegion& to) { reader_.ReadRect(to); });
}

void OrientedReader::ReadRegion(const PixelRegion& picture) {
  ReadTurned(picture, [this](const PixelRegion& to) { reader_.ReadRegion(to); });
}

std::unique_ptr<RegionPicture> ReadShownRegion(OrientedReader& reader, const PictureRect& rect) {
  auto region = std::make_unique<RegionPicture>(reader.Width(), reader.Height(), rect);
  reader.ReadRect(region->Pixels());
  return region;
}

RasterPicture ReadShownPicture(OrientedReader& reader) {
  reader.Stored().Start();
  RasterSurface surface(reader.Width(), reader.Height());
  // Rows are counted on the stored grid but spaced by the shown width; the two differ under a
  // quarter turn.
  reader.ReadRows(surface.Pixels().data(), reader.Width(), reader.Stored().Height());
  reader.Finish();
  return RasterPicture(std::move(surface));
}
