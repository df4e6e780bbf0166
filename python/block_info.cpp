#include "block_info.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "faults.h"
#include "geometry/rotated_block.h"
#include "imaging/batch/block_output.h"
#include "press_edge.h"
#include "sampling_args.h"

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

}  // namespace

py::dict BlockInfo(py::handle width, py::handle height, py::handle edge, int page,
                   const std::string& interpolation, const std::string& fill) {
  const BlockSampling sampling = ReadBlockSampling(interpolation, fill);
  const int W = PictureSide(width, "width"), H = PictureSide(height, "height");
  const PlacedEdge placed = PlaceEdge(EdgePresses(edge), H);
  const Rotation& r = placed.rotation;
  // As a single run of the tool, a block over the limit is a failure.
  if (const std::optional<std::string> fault = BlockLimitFault(r)) throw ValueFault{*fault};
  std::int64_t inside = 0;
  {
    py::gil_scoped_release release;
    inside = CountInsideSamples(W, H, r.centre.x, r.centre.y, r.N, r.angle, DegToRad());
  }
  // A picture of that size as stored, untagged: as the tool reports it.
  py::dict info;
  AddPictureFields(info, sampling, 1, W, H);
  for (const auto& [key, value] : InfoFields(placed, inside, page)) info[key] = value;
  return info;
}

void AddPictureFields(py::dict& info, const BlockSampling& sampling, int orientation, int width,
                      int height) {
  info["interpolation"] = std::string(InterpolationName(sampling.interpolation));
  info["fill"] = OutsideFillName(sampling.fill);
  info["orientation"] = orientation;
  py::dict picture;
  picture["width"] = width;
  picture["height"] = height;
  info["picture"] = picture;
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
