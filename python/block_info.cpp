#include "block_info.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "faults.h"
#include "geometry/rotated_block.h"
#include "imaging/batch/block_output.h"
#include "outside_fill.h"
#include "picture_array.h"
#include "press_edge.h"
#include "whole_number.h"

namespace py = pybind11;

namespace {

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
                   const std::string& interpolation, py::handle fill) {
  const BlockSampling sampling{ReadInterpolation(interpolation),
                               ReadOutsideFill(fill, ChannelOrder::Rgb)};
  const int W = WholeNumberFrom(width, "width", 1), H = WholeNumberFrom(height, "height", 1);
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
