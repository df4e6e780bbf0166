/*
 * Paints straightened boxes, or edge blocks at a scale, from a numpy picture into new numpy
 * blocks. Arguments are read and each box is placed as a BoxMap with the GIL held; the map gives
 * the block's size, and a BoxJob pairs it with the block's memory. The GIL is then released for
 * painting, either from pixel words shared by the boxes or by the strided painter. Padding and
 * geometry, which make Python objects, follow once the GIL is back.
 */
#include "straighten_box.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "box_words.h"
#include "faults.h"
#include "geometry/rotated_block.h"
#include "padded_batch.h"
#include "picture_array.h"
#include "press_edge.h"
#include "straighten.h"
#include "strided_box.h"
#include "thread_count.h"

namespace py = pybind11;

namespace {

// out points into a numpy block that the job does not own, so the block must stay alive until
// painting ends. A raw pointer lets the painters work without the GIL.
struct BoxJob {
  BoxMap map;
  void* out = nullptr;
};

struct BoxSampling {
  Interpolation rule;
  bool addAlpha;
  FillSamples fill;
};

// Reads Python objects, so it must run before the GIL is released; the result holds plain values
// that painting threads can share.
BoxSampling ReadBoxSampling(const PictureArray& array, py::handle fill,
                            const std::string& channelOrder, const std::string& interpolation) {
  const ChannelOrder order = ReadChannelOrder(channelOrder);
  return {ReadInterpolation(interpolation), AddsAlpha(array, fill), ReadFill(fill, array, order)};
}

// `words`: the pixels the boxes share, held as words when the geometry
// painter paints the picture's boxes (box_words.h), else nothing.
void Paint(const StridedPicture& picture, const BoxJob& job, const BoxSampling& s,
           const BoxWords* words) {
  if (words) {
    PaintBoxAsWords(picture, *words, job.map, s.rule, s.addAlpha,
                    reinterpret_cast<const std::uint8_t*>(s.fill.data()),
                    static_cast<std::uint8_t*>(job.out));
    return;
  }
  // The row range includes its last row, hence the height less one.
  PaintStridedBox(picture, job.map, s.rule, s.addAlpha, s.fill.data(), 0,
                  job.map.OutputHeight() - 1, job.out);
}

// The words the boxes share, or nothing for the strided painter. Needs no GIL.
std::optional<BoxWords> SharedWords(const StridedPicture& picture, const std::vector<BoxMap>& maps,
                                    Interpolation rule) {
  // The words cover the one rectangle that these maps need under this rule, so maps must hold each
  // box later painted from them.
  if (!PaintsBoxesAsWords(picture)) return std::nullopt;
  return WordsOf(picture, SharedBoxRect(picture.width, picture.height, maps, rule));
}

}  // namespace

namespace {

// The map of one box, or of an edge block at a scale.
BoxMap PlaceAny(py::handle box, const BoxArgs& args, int H) {
  // For an edge shape the box argument holds an edge's presses. H is needed on this path alone.
  if (args.shape == BoxShape::Edge) return PlaceScaledEdge(EdgePresses(box), args, H);
  return PlaceBox(BoxCornersOf(box, args), args);
}

// The maps of many, judged in order; a fault names its box's (or edge's)
// index.
std::vector<BoxMap> PlaceAll(py::handle boxes, const BoxArgs& args, int H) {
  // The first fault ends the loop, so no partial list of maps is returned.
  std::vector<BoxMap> maps;
  if (args.shape == BoxShape::Edge) {
    const std::vector<Presses> rows = EdgeRows(boxes);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      maps.push_back(
          Naming("edge " + std::to_string(k), [&] { return PlaceScaledEdge(rows[k], args, H); }));
    }
    return maps;
  }
  const std::vector<BoxCorners> rows = BoxCornerRows(boxes, args);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    maps.push_back(Naming("box " + std::to_string(k), [&] { return PlaceBox(rows[k], args); }));
  }
  return maps;
}

// Makes Python objects, so it needs the GIL.
py::list GeometryOf(const std::vector<BoxJob>& jobs, int W, int H) {
  py::list geometry(jobs.size());
  for (std::size_t k = 0; k < jobs.size(); ++k) geometry[k] = BoxGeometry(jobs[k].map, W, H);
  return geometry;
}

}  // namespace

py::object StraightenBox(py::handle picture, py::handle box, py::handle fill,
                         const std::string& channelOrder, const std::string& interpolation,
                         const BoxArgs& args, bool returnGeometry) {
  const PictureArray array = ReadPictureArray(picture);
  const BoxSampling samples = ReadBoxSampling(array, fill, channelOrder, interpolation);
  // The block's size comes from the map, so a first job without memory is placed before the block
  // is made, and a second one joins the two.
  const BoxJob job0{PlaceAny(box, args, array.strided.height)};
  py::array block =
      NewBlock(array, job0.map.OutputWidth(), job0.map.OutputHeight(), samples.addAlpha);
  const BoxJob job{job0.map, block.mutable_data()};
  {
    py::gil_scoped_release release;
    const std::optional<BoxWords> words = SharedWords(array.strided, {job.map}, samples.rule);
    Paint(array.strided, job, samples, words ? &*words : nullptr);
  }
  if (!returnGeometry) return block;
  return py::make_tuple(block, BoxGeometry(job.map, array.strided.width, array.strided.height));
}

py::object StraightenBoxes(py::handle picture, py::handle boxes, py::handle fill,
                           py::handle threads, const std::string& channelOrder,
                           const std::string& interpolation, const BoxArgs& given,
                           bool returnGeometry, py::handle padTo) {
  const PictureArray array = ReadPictureArray(picture);
  const BoxSampling samples = ReadBoxSampling(array, fill, channelOrder, interpolation);
  BoxArgs args = given;
  const bool padded = !padTo.is_none();
  // Read before PlaceAll, so that the boxes are placed with args as ReadPadTo leaves them.
  const int padWidth = padded ? ReadPadTo(padTo, args) : 0;
  const int W = array.strided.width, H = array.strided.height;
  // Every box is judged and every output made before any is painted.
  const std::vector<BoxMap> maps = PlaceAll(boxes, args, H);
  const unsigned workers = ThreadCount(threads, maps.size());
  std::vector<BoxJob> jobs(maps.size());
  py::list blocks(maps.size());
  for (std::size_t k = 0; k < maps.size(); ++k) {
    jobs[k].map = maps[k];
    py::array block =
        NewBlock(array, maps[k].OutputWidth(), maps[k].OutputHeight(), samples.addAlpha);
    // Stays valid after the move below, because the list then keeps the array and its memory
    // alive.
    jobs[k].out = block.mutable_data();
    blocks[k] = std::move(block);
  }
  {
    py::gil_scoped_release release;
    // Built once before the threads start and then only read. It outlives them, since
    // ForEachOnThreads joins its helpers before returning.
    const std::optional<BoxWords> words = SharedWords(array.strided, maps, samples.rule);
    ForEachOnThreads(jobs.size(), workers, [&](std::size_t k) {
      Paint(array.strided, jobs[k], samples, words ? &*words : nullptr);
    });
  }
  py::list result;
  if (padded) {
    // A one-pixel block shows the output's pixel size, dtype and channel count with added alpha
    // included: uint8 RGB takes 3 bytes, or 4 with alpha. That many bytes of the fill make the
    // padding pixel.
    const py::array one = NewBlock(array, 1, 1, samples.addAlpha);
    const std::size_t bytes = static_cast<std::size_t>(one.nbytes());
    const std::vector<std::byte> pixel(samples.fill.begin(), samples.fill.begin() + bytes);
    // The margin lies on both sides: an output height of 224 with a margin of 16 gives 256.
    const int height = static_cast<int>(args.output.height) + 2 * args.margin;
    // A block without a channel axis is passed as 0 channels, which keeps it apart from one whose
    // last axis has length 1.
    const int channels = one.ndim() == 3 ? static_cast<int>(one.shape(2)) : 0;
    for (const py::handle part :
         PadBlocks(blocks, padWidth, height, pixel, one.dtype(), channels)) {
      result.append(part);
    }
  } else {
    result.append(blocks);
  }
  if (returnGeometry) result.append(GeometryOf(jobs, W, H));
  // A lone item is returned bare, so a plain call gives the list of blocks itself; with geometry
  // asked for, the caller gets a tuple that ends in it.
  if (result.size() == 1) return result[0];
  return py::tuple(result);
}

// Uses the picture for its width and height alone and paints nothing. Each edge is placed as a
// BlockPlace, and many decides between one record and a list in the edges' order.
py::object EdgeBlockGeometry(py::handle picture, py::handle edges, bool many) {
  const PictureArray array = ReadPictureArray(picture);
  const int W = array.strided.width, H = array.strided.height;
  const auto geometry = [&](const Presses& presses) {
    const Rotation r = PlaceEdge(presses, H).rotation;
    return EdgeGeometry(BlockPlace{TurnOf(r.angle, DegToRad()), r.centre.x, r.centre.y, r.N}, W, H);
  };
  if (!many) return geometry(EdgePresses(edges));
  py::list list;
  for (const Presses& presses : EdgeRows(edges)) list.append(geometry(presses));
  return list;
}
