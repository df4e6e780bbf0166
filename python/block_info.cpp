/*
 * Builds the dicts that describe where a block lies on a picture of a given size, from the size
 * alone and without pixels. The sampling and the picture's size are read first, then the request
 * splits: a box goes through its corners and its map, an edge through its placed rotation. Either
 * way the samples inside the picture are counted with the GIL released, and the result is joined
 * to the common picture members. The field builders stand apart from the counting, so they can
 * also serve callers that already hold a placed edge or a map.
 */
#include "block_info.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "box_args.h"
#include "faults.h"
#include "geometry/box_painter.h"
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

// A picture of that size as stored, untagged: as the tool reports it.
// A picture of that size as stored, untagged: as the tool reports it.
py::dict PictureInfo(const BlockSampling& sampling, int W, int H) {
  py::dict info;
  AddPictureFields(info, sampling, 1, W, H);
  return info;
}

// The box is placed before anything is counted, so one that cannot be cut throws from PlaceBox and
// no dict is made.
py::dict BoxInfo(const BlockSampling& sampling, int W, int H, py::handle box, int page,
                 const BoxArgs& args) {
  const BoxCorners corners = BoxCornersOf(box, args);
  const BoxMap map = PlaceBox(corners, args);
  std::int64_t inside = 0;
  {
    // The count works on plain numbers and the map, so other Python threads may run meanwhile. The
    // scope must end before the dict is built, which needs the GIL again.
    py::gil_scoped_release release;
    inside = CountBoxInside(W, H, map);
  }
  py::dict info = PictureInfo(sampling, W, H);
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
  // One sample per output pixel is the plain case and adds no member.
  if (map.samplesX * map.samplesY > 1)
    shape["samples"] = py::make_tuple(map.samplesX, map.samplesY);
  return shape;
}

py::dict BlockInfo(py::handle width, py::handle height, py::handle edge, int page,
                   const std::string& interpolation, py::handle fill, const BoxArgs& args) {
  // Braced initialisers run left to right: a bad interpolation is reported before a bad fill, and
  // both before a bad size.
  const BlockSampling sampling{ReadInterpolation(interpolation),
                               ReadOutsideFill(fill, ChannelOrder::Rgb)};
  const int W = WholeNumberFrom(width, "width", 1), H = WholeNumberFrom(height, "height", 1);
  if (args.shape != BoxShape::Edge) return BoxInfo(sampling, W, H, edge, page, args);
  // The edge path below works on the unscaled rotation, so a scale other than 1 has to be turned
  // away here.
  RefuseScaledEdge(args, "block_info");
  const PlacedEdge placed = PlaceEdge(EdgePresses(edge), H);
  const Rotation& r = placed.rotation;
  // As a single run of the tool, a block over the limit is a failure.
  if (const std::optional<std::string> fault = BlockLimitFault(r)) throw ValueFault{*fault};
  std::int64_t inside = 0;
  {
    py::gil_scoped_release release;
    inside = CountInsideSamples(W, H, r.centre.x, r.centre.y, r.N, r.angle, DegToRad());
  }
  py::dict info = PictureInfo(sampling, W, H);
  // The two sets of keys do not overlap, so nothing is overwritten, and insertion order keeps the
  // picture's members ahead of the edge's.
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
  // The single's exact bits, which a rounded decimal could lose: 1.0 gives 0x3F800000. Ten
  // characters and the closing null fit the 16 bytes.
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
  // Both branches are cast to py::object because the conditional needs one type. A count of 0
  // stays 0; an absent one becomes None.
  info["inside"] = inside ? py::object(py::int_(*inside)) : py::object(py::none());
  return info;
}
