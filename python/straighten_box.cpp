#include "straighten_box.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "box_words.h"
#include "faults.h"
#include "geometry/rotated_block.h"
#include "picture_array.h"
#include "press_edge.h"
#include "straighten.h"
#include "strided_box.h"
#include "thread_count.h"
#include "whole_number.h"

namespace py = pybind11;

namespace {

struct BoxJob {
  BoxMap map;
  void* out = nullptr;
};

struct BoxSampling {
  Interpolation rule;
  bool addAlpha;
  FillSamples fill;
};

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
  PaintStridedBox(picture, job.map, s.rule, s.addAlpha, s.fill.data(), 0,
                  job.map.OutputHeight() - 1, job.out);
}

// The words the boxes share, or nothing for the strided painter. Needs no GIL.
std::optional<BoxWords> SharedWords(const StridedPicture& picture, const std::vector<BoxMap>& maps,
                                    Interpolation rule) {
  if (!PaintsBoxesAsWords(picture)) return std::nullopt;
  return WordsOf(picture, SharedBoxRect(picture.width, picture.height, maps, rule));
}

}  // namespace

namespace {

// The map of one box, or of an edge block at a scale.
BoxMap PlaceAny(py::handle box, const BoxArgs& args, int H) {
  if (args.shape == BoxShape::Edge) return PlaceScaledEdge(EdgePresses(box), args, H);
  return PlaceBox(BoxCornersOf(box, args), args);
}

// The maps of many, judged in order; a fault names its box's (or edge's)
// index.
std::vector<BoxMap> PlaceAll(py::handle boxes, const BoxArgs& args, int H) {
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

// pad_to's width: a whole number of pixels, or "max" (0 here).
int ReadPadTo(py::handle padTo, const BoxArgs& args) {
  if (args.output.rule != BoxSizeRule::Height) {
    throw ValueFault{"pad_to= pads blocks of one height to one width: it goes with out_height="};
  }
  if (py::isinstance<py::str>(padTo)) {
    if (py::cast<std::string>(padTo) != "max") {
      throw ValueFault{"pad_to must be a width or \"max\", not " +
                       py::repr(padTo).cast<std::string>()};
    }
    return 0;
  }
  return WholeNumberFrom(padTo, "pad_to", 1);
}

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
  const int padWidth = padded ? ReadPadTo(padTo, args) : 0;
  // A block wider than the padded width is squeezed to it.
  if (padWidth > 0 && (args.output.maxWidth == 0 || args.output.maxWidth > padWidth)) {
    args.output.maxWidth = padWidth;
  }
  const int W = array.strided.width, H = array.strided.height;
  // Every box is judged and every output made before any is painted.
  const std::vector<BoxMap> maps = PlaceAll(boxes, args, H);
  const unsigned workers = ThreadCount(threads, maps.size());
  std::vector<BoxJob> jobs(maps.size());
  if (!padded) {
    py::list blocks(maps.size());
    for (std::size_t k = 0; k < maps.size(); ++k) {
      jobs[k].map = maps[k];
      py::array block =
          NewBlock(array, maps[k].OutputWidth(), maps[k].OutputHeight(), samples.addAlpha);
      jobs[k].out = block.mutable_data();
      blocks[k] = std::move(block);
    }
    {
      py::gil_scoped_release release;
      const std::optional<BoxWords> words = SharedWords(array.strided, maps, samples.rule);
      ForEachOnThreads(jobs.size(), workers, [&](std::size_t k) {
        Paint(array.strided, jobs[k], samples, words ? &*words : nullptr);
      });
    }
    if (!returnGeometry) return blocks;
    return py::make_tuple(blocks, GeometryOf(jobs, W, H));
  }
  // One (K, H, W, C) array: each block painted into its own rows, then laid
  // in its slot, the rest of the slot the fill.
  int width = padWidth;
  py::array_t<std::int64_t> widths(static_cast<py::ssize_t>(maps.size()));
  for (std::size_t k = 0; k < maps.size(); ++k) {
    jobs[k].map = maps[k];
    widths.mutable_data()[k] = maps[k].OutputWidth();
    if (padWidth == 0) width = std::max(width, maps[k].OutputWidth());
  }
  width = std::max(width, 1);
  const int height = static_cast<int>(args.output.height) + 2 * args.margin;
  const py::array one = NewBlock(array, width, height, samples.addAlpha);
  std::vector<py::ssize_t> shape(one.shape(), one.shape() + one.ndim());
  shape.insert(shape.begin(), static_cast<py::ssize_t>(maps.size()));
  py::array batch(one.dtype(), shape);
  const std::size_t pixelBytes = static_cast<std::size_t>(one.itemsize()) *
                                 (one.ndim() == 3 ? static_cast<std::size_t>(one.shape(2)) : 1);
  const std::size_t slotRow = pixelBytes * width;
  auto* const base = static_cast<std::byte*>(batch.mutable_data());
  {
    py::gil_scoped_release release;
    const std::optional<BoxWords> words = SharedWords(array.strided, maps, samples.rule);
    ForEachOnThreads(jobs.size(), workers, [&](std::size_t k) {
      const int w = jobs[k].map.OutputWidth();
      std::vector<std::byte> rows(pixelBytes * w * height);
      BoxJob job = jobs[k];
      job.out = rows.data();
      Paint(array.strided, job, samples, words ? &*words : nullptr);
      std::byte* slot = base + k * slotRow * height;
      for (int r = 0; r < height; ++r) {
        std::byte* to = slot + r * slotRow;
        std::memcpy(to, rows.data() + r * pixelBytes * w, pixelBytes * w);
        for (int x = w; x < width; ++x)
          std::memcpy(to + x * pixelBytes, samples.fill.data(), pixelBytes);
      }
    });
  }
  if (!returnGeometry) return py::make_tuple(batch, widths);
  return py::make_tuple(batch, widths, GeometryOf(jobs, W, H));
}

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
