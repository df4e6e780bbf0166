// A picture file as viewers show it: the reader's stored pixels turned by its
// orientation (geometry/orientation.h), for everything that makes blocks or
// shows the picture (swivlet-rotate, single and --edges, the Python module's
// file functions, the window's loading). The one place where a read
// rectangle is mapped to the stored grid and what is read is turned, so every
// path gives the same shown pixels. With the orientation ignored it is the
// stored grid itself, read as the reader reads it.
#pragma once
#include <cstddef>
#include <memory>

#include "geometry/block_region.h"
#include "geometry/orientation.h"
#include "geometry/pixel_region.h"
#include "picture_file.h"
#include "region_picture.h"

class OrientedReader {
 public:
  // `apply`: false takes the stored grid whatever the tag says.
  OrientedReader(PictureReader& reader, bool apply);

  // The shown size.
  int Width() const { return map_.ShownWidth(); }
  int Height() const { return map_.ShownHeight(); }
  // The orientation applied: 1 when ignored.
  int Orientation() const { return map_.Orientation(); }
  PictureReader& Stored() { return reader_; }

  // Whether shown rows come whole, top first, as stored rows are read (1
  // and 2): a block can then be made once the rows it reads have come.
  // Otherwise every stored row is needed for any shown row.
  bool RowsInOrder() const { return Orientation() <= 2; }
  // Reads the next `count` stored rows and writes their pixels at their
  // shown places in `picture`, the whole shown extent, `stride` pixels a
  // row. With RowsInOrder, these are the next `count` shown rows.
  void ReadRows(Colour* picture, std::ptrdiff_t stride, int count);
  // After the last row: checks the rest of the picture, up to its end.
  void Finish() { reader_.Finish(); }
  // Instead of ReadRows: only the shown region's rectangle, decoded from its
  // stored rectangle alone (PictureReader::ReadRect).
  void ReadRect(const PixelRegion& picture);
  // The same for a picture read by region (PictureReader::ReadRegion): any
  // number of times, from many threads at once.
  void ReadRegion(const PixelRegion& picture);
  // The stored rectangle that holds the shown one.
  PictureRect StoredRect(const PictureRect& shown) const { return map_.StoredRect(shown); }

 private:
  template <class Read>
  void ReadTurned(const PixelRegion& picture, const Read& read);

  PictureReader& reader_;
  OrientationMap map_;
  int nextRow_ = 0;  // the next stored row
};

// The shown picture with only `rect` read, and held: what a block that
// reads no more needs.
std::unique_ptr<RegionPicture> ReadShownRegion(OrientedReader& reader, const PictureRect& rect);
// The whole shown picture.
RasterPicture ReadShownPicture(OrientedReader& reader);
