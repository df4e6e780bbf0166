#include "block_info.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "box_args.h"
#include "faults.h"
#include "geometry/box_painter.h"
#include "geometry/rotated_block.h"
#include "imaging/batch/block_output.h"
#include "press_edge.h"

namespace py = pybind11;

namespace {

int PictureSide(py::handle side, const char* name) {
  if (!PyIndex_Check(side.ptr())) {
    throw TypeFault{std::string(name) + " must be a whole number, not " +
                    Py_TYPE(side.ptr())->tp_name};
  }
  const py::object whole = py::reinterpret_steal<py::object>(PyNumber_Index(side.ptr()));
  if (!whole) throw py::error_already_set();
  int overflow = 0;
  long long value = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
  if (overflow != 0) value = overflow > 0 ? std::numeric_limits<long long>::max() : 0;
  if (value < 1 || value > std::numeric_limits<int>::max()) {
    throw ValueFault{std::string(name) + " must be from 1 to 2147483647, not " +
                     std::to_string(value)};
  }
  return static_cast<int>(value);
}

// A single as --info prints it: NaN is null.
py::object Number(float value) {
  if (std::isnan(value)) return py::none();
  return py::float_(value);
}

py::dict Point(FloatPoint p) {
  py::dict point;
  point["x"] = Number(p.x);
  point["y"] = Number(p.y);
  return point;
}

// A picture of that size as stored, untagged: as the tool reports it.
py::dict PictureInfo(int W, int H) {
  py::dict info;
  info["orientation"] = 1;
  py::dict picture;
  picture["width"] = W;
  picture["height"] = H;
  info["picture"] = picture;
  return info;
}

py::dict BoxInfo(int W, int H, py::handle box, int page, const BoxArgs& args) {
  const BoxCorners corners = BoxCornersOf(box, args);
  const BoxMap map = PlaceBox(corners, args);
  std::int64_t inside = 0;
  {
    py::gil_scoped_release release;
    inside = CountBoxInside(W, H, map);
  }
  py::dict info = PictureInfo(W, H);
  info["page"] = page;
  info["box"] = BoxFields(corners, map);
  info["inside"] = inside;
  return info;
}

}  // namespace

py::dict BoxFields(const BoxCorners& corners, const BoxMap& map) {
  py::list points;
  for (const BoxPoint& p : corners) points.append(py::make_tuple(p.x, p.y));
  py::dict shape;
  shape["corners"] = points;
  shape["size"] = py::make_tuple(map.OutputWidth(), map.OutputHeight());
  py::list matrix;
  for (const double m : OutputToPicture(map)) matrix.append(m);
  shape["matrix"] = matrix;
  return shape;
}

py::dict BlockInfo(py::handle width, py::handle height, py::handle edge, int page,
                   const BoxArgs& args) {
  const int W = PictureSide(width, "width"), H = PictureSide(height, "height");
  if (args.shape != BoxShape::Edge) return BoxInfo(W, H, edge, page, args);
  const PlacedEdge placed = PlaceEdge(EdgePresses(edge), H);
  const Rotation& r = placed.rotation;
  // As a single run of the tool, a block over the limit is a failure.
  if (const std::optional<std::string> fault = BlockLimitFault(r)) throw ValueFault{*fault};
  std::int64_t inside = 0;
  {
    py::gil_scoped_release release;
    inside = CountInsideSamples(W, H, r.centre.x, r.centre.y, r.N, r.angle, DegToRad());
  }
  py::dict info = PictureInfo(W, H);
  for (const auto& [key, value] : InfoFields(placed, inside, page)) info[key] = value;
  return info;
}

py::dict InfoFields(const PlacedEdge& placed, std::optional<std::int64_t> inside, int page) {
  const Rotation& r = placed.rotation;
  char bits[16];
  std::snprintf(bits, sizeof bits, "0x%08X", std::bit_cast<std::uint32_t>(r.angle));
  py::dict angle;
  angle["value"] = Number(r.angle);
  angle["bits"] = std::string(bits);
  py::dict info;
  info["page"] = page;  // before the edge's members, as the tool prints it
  info["first"] = Point(placed.first);
  info["second"] = Point(placed.second);
  info["centre"] = Point(r.centre);
  info["N"] = r.N;
  info["angle"] = angle;
  info["inside"] = inside ? py::object(py::int_(*inside)) : py::object(py::none());
  return info;
}
