#include "straighten_box.h"

#include <vector>

#include "faults.h"
#include "geometry/rotated_block.h"
#include "picture_array.h"
#include "press_edge.h"
#include "straighten.h"
#include "strided_box.h"
#include "thread_count.h"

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

void Paint(const StridedPicture& picture, const BoxJob& job, const BoxSampling& s) {
  PaintStridedBox(picture, job.map, s.rule, s.addAlpha, s.fill.data(), 0,
                  job.map.OutputHeight() - 1, job.out);
}

}  // namespace

py::object StraightenBox(py::handle picture, py::handle box, py::handle fill,
                         const std::string& channelOrder, const std::string& interpolation,
                         const BoxArgs& args, bool returnGeometry) {
  const PictureArray array = ReadPictureArray(picture);
  const BoxSampling samples = ReadBoxSampling(array, fill, channelOrder, interpolation);
  const BoxJob job0{PlaceBox(BoxCornersOf(box, args), args)};
  py::array block =
      NewBlock(array, job0.map.OutputWidth(), job0.map.OutputHeight(), samples.addAlpha);
  const BoxJob job{job0.map, block.mutable_data()};
  {
    py::gil_scoped_release release;
    Paint(array.strided, job, samples);
  }
  if (!returnGeometry) return block;
  return py::make_tuple(block, BoxGeometry(job.map, array.strided.width, array.strided.height));
}

py::object StraightenBoxes(py::handle picture, py::handle boxes, py::handle fill,
                           py::handle threads, const std::string& channelOrder,
                           const std::string& interpolation, const BoxArgs& args,
                           bool returnGeometry) {
  const PictureArray array = ReadPictureArray(picture);
  const BoxSampling samples = ReadBoxSampling(array, fill, channelOrder, interpolation);
  const std::vector<BoxCorners> rows = BoxCornerRows(boxes, args);
  const unsigned workers = ThreadCount(threads, rows.size());
  // Every box is judged and every output made before any is painted.
  py::list blocks(rows.size());
  std::vector<BoxJob> jobs(rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    jobs[k].map = Naming("box " + std::to_string(k), [&] { return PlaceBox(rows[k], args); });
    py::array block =
        NewBlock(array, jobs[k].map.OutputWidth(), jobs[k].map.OutputHeight(), samples.addAlpha);
    jobs[k].out = block.mutable_data();
    blocks[k] = std::move(block);
  }
  {
    py::gil_scoped_release release;
    ForEachOnThreads(jobs.size(), workers,
                     [&](std::size_t k) { Paint(array.strided, jobs[k], samples); });
  }
  if (!returnGeometry) return blocks;
  py::list geometry(rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    geometry[k] = BoxGeometry(jobs[k].map, array.strided.width, array.strided.height);
  }
  return py::make_tuple(blocks, geometry);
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
