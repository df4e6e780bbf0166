#include "oriented_reader.h"

#include <algorithm>
#include <vector>

OrientedReader::OrientedReader(PictureReader& reader, bool apply)
    : reader_(reader), map_(apply ? reader.Orientation() : 1, reader.Width(), reader.Height()) {}

void OrientedReader::ReadRows(Colour* picture, std::ptrdiff_t stride, int count) {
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
    const PictureRect shown{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                            std::max(a.y, b.y)};
    map_.TurnRect(shown, band.data(), W, picture, stride);
    nextRow_ += rows;
  }
}

template <class Read>
void OrientedReader::ReadTurned(const PictureRect& rect, Colour* picture, std::ptrdiff_t stride,
                                const Read& read) {
  if (map_.Orientation() == 1) {
    read(rect, picture, stride);
    return;
  }
  if (rect.Empty()) return;
  const PictureRect from = map_.StoredRect(rect);
  const int W = reader_.Width();
  // The stored rectangle at its places in a stored extent whose other pages
  // are never touched, then turned.
  RegionPicture stored(W, reader_.Height(), from);
  read(from, stored.Row(0), W);
  map_.TurnRect(rect, stored.Row(from.y0) + from.x0, W, picture, stride);
}

void OrientedReader::ReadRect(const PictureRect& rect, Colour* picture, std::ptrdiff_t stride) {
  ReadTurned(rect, picture, stride, [this](const PictureRect& r, Colour* to, std::ptrdiff_t s) {
    reader_.ReadRect(r, to, s);
  });
}

void OrientedReader::ReadRegion(const PictureRect& rect, Colour* picture, std::ptrdiff_t stride) {
  ReadTurned(rect, picture, stride, [this](const PictureRect& r, Colour* to, std::ptrdiff_t s) {
    reader_.ReadRegion(r, to, s);
  });
}

std::unique_ptr<RegionPicture> ReadShownRegion(OrientedReader& reader, const PictureRect& rect) {
  auto region = std::make_unique<RegionPicture>(reader.Width(), reader.Height(), rect);
  reader.ReadRect(rect, region->Row(0), reader.Width());
  return region;
}

RasterPicture ReadShownPicture(OrientedReader& reader) {
  reader.Stored().Start();
  RasterSurface surface(reader.Width(), reader.Height());
  reader.ReadRows(surface.Pixels().data(), reader.Width(), reader.Stored().Height());
  reader.Finish();
  return RasterPicture(std::move(surface));
}
