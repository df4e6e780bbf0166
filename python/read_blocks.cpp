/*
 * Reads the blocks for a list of edges or boxes from one picture and hands them back as uint8
 * arrays in a Python list. Arguments are settled first, then the picture is opened, and every
 * block is placed and its array allocated while the GIL is held. The batch engine then paints
 * through raw pointers with the GIL released. Vectors indexed by the same k tie the stages
 * together, and a null pointer in outs marks a block that has no pixels to give. Failures end the
 * call or become None, depending on onError.
 */
#include "read_blocks.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <vector>

#include <pybind11/numpy.h>

#include "box_args.h"
#include "faults.h"
#include "geometry/block_band.h"
#include "geometry/block_region.h"
#include "geometry/box_painter.h"
#include "geometry/rotated_block.h"
#include "imaging/batch/block_batch.h"
#include "imaging/batch/block_output.h"
#include "imaging/exception.h"
#include "imaging/write/block_rows.h"
#include "outside_fill.h"
#include "picture_array.h"
#include "picture_source.h"
#include "press_edge.h"
#include "source_level.h"
#include "thread_count.h"

namespace py = pybind11;

namespace {

// A block painted a band of rows at a time by paint(top, last, words) and
// turned to RGB bytes, or RGBA with a transparent fill (in the asked order),
// straight into its array, as the tool's writers turn it.
template <typename Paint>
void MakeRgb(int width, int height, const Paint& paint, bool alpha, bool bgr, std::uint8_t* out) {
  const std::size_t channels = alpha ? 4 : 3;
  const int band = RowsPerBand(4 * static_cast<std::size_t>(width), 256 * 1024);
  // One buffer serves all bands. The min keeps a block shorter than a band from allocating rows it
  // never paints.
  std::vector<std::uint32_t> words(static_cast<std::size_t>(std::min(band, height)) * width);
  for (int top = 0; top < height; top += band) {
    // The last row is inclusive, as paint expects. With height 150 and a band of 64 the bands are
    // rows 0-63, 64-127 and 128-149, so the final one converts 22 rows.
    const int last = std::min(height, top + band) - 1;
    paint(top, last, words.data());
    const std::size_t count = static_cast<std::size_t>(last - top + 1) * width;
    std::uint8_t* to = out + channels * static_cast<std::size_t>(width) * top;
    if (alpha) {
      RgbaFromColours(words.data(), count, to);
    } else {
      RgbFromColours(words.data(), count, to);
    }
    if (bgr) {
      // Swaps the first and third sample in place and leaves alpha where it is: for two RGBA
      // pixels, bytes 0 and 2, then 4 and 6.
      for (std::size_t k = 0; k < channels * count; k += channels) std::swap(to[k], to[k + 2]);
    }
  }
}

// Paints an edge's square block, whose side comes from the rotation. The array behind out must
// already hold side * side pixels of 3 samples, or 4 with a transparent fill.
void MakeBlock(const RegionView& picture, const Rotation& r, const BlockSampling& sampling,
               bool bgr, std::uint8_t* out) {
  const int side = static_cast<int>(r.side);
  const BlockBandPainter painter(picture, r.centre.x, r.centre.y, r.N, r.angle, DegToRad(),
                                 BlockPath::Automatic, sampling);
  MakeRgb(
      side, side,
      [&](int top, int last, std::uint32_t* words) { painter.Paint(top, last, words, side); },
      sampling.fill.transparent, bgr, out);
}

// Paints a block whose width and height may differ, taken from the painter. Serves boxes, and also
// edges on a resampled level.
void MakeBox(const RegionView& picture, const BoxMap& map, const BlockSampling& sampling, bool bgr,
             std::uint8_t* out) {
  const BoxPainter painter(picture, map, sampling);
  const int width = painter.Width();
  MakeRgb(
      width, painter.Height(),
      [&](int top, int last, std::uint32_t* words) { painter.Paint(top, last, words, width); },
      sampling.fill.transparent, bgr, out);
}

}  // namespace

py::object ReadBlocks(py::handle source, py::handle edges, py::handle fill, py::handle threads,
                      const std::string& onError, const std::string& channelOrder,
                      std::optional<double> maxMegapixels, int page, const std::string& orientation,
                      bool returnProfile, const std::string& interpolation, const BoxArgs& args,
                      bool returnGeometry, const LevelRequest& level) {
  if (onError != "raise" && onError != "skip") {
    throw ValueFault{"on_error must be \"raise\" or \"skip\", not \"" + onError + "\""};
  }
  const ChannelOrder order = ReadChannelOrder(channelOrder);
  const bool bgr = order == ChannelOrder::Bgr;
  const BlockSampling sampling{ReadInterpolation(interpolation), ReadOutsideFill(fill, order)};
  const py::ssize_t channels = sampling.fill.transparent ? 4 : 3;
  const bool apply = ApplyOrientation(orientation);
  const bool boxes = args.shape != BoxShape::Edge;
  // Only one of rows and corners is filled, as edges holds either presses or boxes; count comes
  // from the filled one.
  const std::vector<Presses> rows = boxes ? std::vector<Presses>() : EdgeRows(edges);
  const std::vector<BoxCorners> corners =
      boxes ? BoxCornerRows(edges, args) : std::vector<BoxCorners>();
  const std::size_t count = boxes ? corners.size() : rows.size();
  const unsigned workers = ThreadCount(threads, count);
  const PictureLimits limits = SourceLimits(maxMegapixels);
  PictureSource s = ReadPictureSource(source);
  s.page = page;
  const SourceLevel opened = OpenSourceLevel(s, limits, level, apply);
  // A reference into opened, which therefore has to outlive reader and the profile lookup at the
  // end.
  const std::unique_ptr<PictureReader>& stored = opened.stored;
  OrientedReader reader(*stored, apply);
  // The size is taken from the oriented reader, not from stored, so placement, reading and
  // geometry share the same pixel frame.
  const int W = reader.Width(), H = reader.Height();

  const bool scaled = opened.Resampled() && !boxes;
  // The list starts with unset slots, so every path through the loops below must assign blocks[k]
  // or throw.
  py::list blocks(count);
  std::vector<Rotation> rotations(count);
  std::vector<BoxMap> maps(count);
  std::vector<BatchBlock> batch(count);
  std::vector<std::uint8_t*> outs(count, nullptr);
  for (std::size_t k = 0; k < count && boxes; ++k) {
    try {
      maps[k] =
          Naming("box " + std::to_string(k), [&] { return opened.PlaceBox(corners[k], args); });
    } catch (const ValueFault&) {
      if (onError == "raise") throw;
      // The skipped block keeps its null entry in outs, which makes the painting callback pass
      // over it and its geometry None.
      blocks[k] = py::none();
      continue;
    }
    const BoxMap& map = maps[k];
    py::array_t<std::uint8_t> block(
        {py::ssize_t{map.OutputHeight()}, py::ssize_t{map.OutputWidth()}, channels});
    // The pointer stays valid after the move because the list keeps the array alive while the
    // workers write to it.
    outs[k] = block.mutable_data();
    blocks[k] = std::move(block);
    const PictureRect rect = BoxReadRect(W, H, map, TapReach(sampling.interpolation));
    // A box that needs no pixel of the picture gets -1, below any row number, in place of a row to
    // wait for.
    batch[k] = BatchBlock{rect.Empty() ? -1 : rect.y1, 0, rect};
  }
  for (std::size_t k = 0; k < count && !boxes; ++k) {
    // Placed before the GIL is released, since PlaceEdge may issue a Python warning.
    const Rotation& r = rotations[k] = PlaceEdge(opened.OnLevel(rows[k]), H).rotation;
    if (scaled) {
      // A level between resolutions: the block at its scale, painted as a box.
      try {
        maps[k] = Naming("edge " + std::to_string(k), [&] { return *opened.ScaledEdge(r, H); });
      } catch (const ValueFault&) {
        if (onError == "raise") throw;
        blocks[k] = py::none();
        continue;
      }
      py::array_t<std::uint8_t> block(
          {py::ssize_t{maps[k].OutputHeight()}, py::ssize_t{maps[k].OutputWidth()}, channels});
      outs[k] = block.mutable_data();
      blocks[k] = std::move(block);
      const PictureRect rect = BoxReadRect(W, H, maps[k], TapReach(sampling.interpolation));
      batch[k] = BatchBlock{rect.Empty() ? -1 : rect.y1, 0, rect};
      continue;
    }
    // Tested before the array is made, so a block over the limit never has its side * side pixels
    // allocated.
    if (const std::optional<std::string> fault = BlockLimitFault(r)) {
      if (onError == "raise") throw ValueFault{"edge " + std::to_string(k) + ": " + *fault};
      blocks[k] = py::none();
      continue;
    }
    const py::ssize_t side = r.side;
    py::array_t<std::uint8_t> block({side, side, channels});
    outs[k] = block.mutable_data();
    blocks[k] = std::move(block);
    batch[k] = BatchBlockOf(W, H, r, DegToRad(), 0, TapReach(sampling.interpolation));
  }

  // Why each block's pixels could not be read (a damaged tile of a TIFF read
  // by region): that edge's failure alone, as the tool reports it.
  std::vector<std::string> unread(count);
  Naming(s.name, [&] {
    try {
      // Nothing inside this scope may touch a Python object. Unwinding takes the GIL back before
      // the catch below runs.
      py::gil_scoped_release release;
      // Rows are filled in as they come; no block reads one before it has.
      RegionPicture picture(W, H, BatchRect(reader, batch));
      // The engine's workers must not throw: a block's failure (out of
      // memory) is kept and raised once all are done.
      std::mutex failureMutex;
      std::exception_ptr failure;
      // Workers write only to slot k of unread and to block k's own bytes, so those need no lock;
      // failure is shared and does.
      RunBlockBatch(reader, picture, batch, workers, [&](std::size_t k, const BatchPicture& p) {
        if (outs[k] == nullptr) return;
        if (!p.failure.empty()) {
          unread[k] = p.failure;
          return;
        }
        try {
          if (boxes || scaled) {
            MakeBox(p.view, maps[k], sampling, bgr, outs[k]);
          } else {
            MakeBlock(p.view, rotations[k], sampling, bgr, outs[k]);
          }
        } catch (...) {
          std::lock_guard lock(failureMutex);
          // Keeps the first exception caught and drops later ones.
          if (!failure) failure = std::current_exception();
        }
      });
      // Rethrown inside the try, so an imaging Exception from a worker also becomes a ValueFault,
      // while others such as std::bad_alloc pass through unchanged.
      if (failure) std::rethrow_exception(failure);
    } catch (const Exception& e) {
      throw ValueFault{e.Message()};
    }
    return 0;
  });
  const char* const what = boxes ? "box " : "edge ";
  // Runs in index order after all workers are done, so with "raise" the lowest failing index is
  // reported, whichever block failed first.
  for (std::size_t k = 0; k < count; ++k) {
    if (unread[k].empty()) continue;
    if (onError == "raise")
      throw ValueFault{what + std::to_string(k) + ": " + s.name + ": " + unread[k]};
    blocks[k] = py::none();
    // The array has just been dropped from the list; clearing the pointer makes the geometry loop
    // give None here too.
    outs[k] = nullptr;
  }
  py::list geometry(count);
  // Without returnGeometry the loop does not run, and the list with its unset slots is never
  // returned.
  for (std::size_t k = 0; k < count && returnGeometry; ++k) {
    if (outs[k] == nullptr) {
      geometry[k] = py::none();
    } else if (boxes || scaled) {
      geometry[k] = BoxGeometry(maps[k], W, H);
    } else {
      const Rotation& r = rotations[k];
      geometry[k] =
          EdgeGeometry(BlockPlace{TurnOf(r.angle, DegToRad()), r.centre.x, r.centre.y, r.N}, W, H);
    }
  }
  if (!returnProfile) {
    return returnGeometry ? py::object(py::make_tuple(blocks, geometry)) : py::object(blocks);
  }
  const std::vector<std::uint8_t>& profile = stored->IccProfile();
  py::object bytes = py::none();
  if (!profile.empty()) {
    // py::bytes copies the profile, so the result does not depend on the reader, which is
    // destroyed on return.
    bytes = py::bytes(reinterpret_cast<const char*>(profile.data()), profile.size());
  }
  if (returnGeometry) return py::make_tuple(std::move(blocks), geometry, std::move(bytes));
  return py::make_tuple(std::move(blocks), std::move(bytes));
}
