// Boxes as the module takes them: box_format= ("edge", the default, is the
// edge block; "edge-depth", "quad", "rect"), warp=, margin= and
// angle_convention=, the numbers of each box (a quad as 8 numbers or 4 x 2),
// judged by the box rule, and the geometry return_geometry= gives back.
#pragma once
#include <string>
#include <vector>

#include <pybind11/numpy.h>

#include "box_size_args.h"
#include "geometry/box.h"
#include "geometry/box_formats.h"
#include "press_edge.h"
#include "strided_block.h"

enum class BoxShape { Edge, EdgeDepth, Quad, Rect };

struct BoxArgs {
  BoxShape shape = BoxShape::Edge;
  BoxWarp warp = BoxWarp::Affine;
  int margin = 0;
  AngleConvention convention = AngleConvention::OpenCv;
  BoxOutput output;  // the size keywords
};

// Throws ValueFault for a name the module does not take, and for margin=,
// warp= or a size keyword but scale= given with the edge block (None and 0
// are not given).
BoxArgs ReadBoxArgs(const std::string& format, pybind11::handle warp, int margin,
                    const std::string& convention, const SizeKeywords& size = {});

// Whether the edge block is asked for at a scale other than 1.
bool ScalesEdgeBlock(const BoxArgs& args);
// ValueFault when it is, for a function that makes edge blocks unscaled only.
void RefuseScaledEdge(const BoxArgs& args, const char* function);
// The map of the edge block of `presses` on a picture H high at args' scale;
// ValueFault for one over the block limit. Needs the GIL.
BoxMap PlaceScaledEdge(const Presses& presses, const BoxArgs& args, int H);

// One box's corners from its numbers. Throws TypeFault or ValueFault.
BoxCorners BoxCornersOf(pybind11::handle box, const BoxArgs& args);
// Many: a (K, n) array (a quad's also (K, 4, 2)) or a sequence of boxes; a
// fault names the box's index.
std::vector<BoxCorners> BoxCornerRows(pybind11::handle boxes, const BoxArgs& args);

// The map of a box that can be cut; ValueFault with the box rule's words
// otherwise.
BoxMap PlaceBox(const BoxCorners& corners, const BoxArgs& args);

// {"matrix": (3, 3) float64 from output to picture coordinates, "mask": (H, W)
// bool, the samples on a W x H picture}.
pybind11::dict BoxGeometry(const BoxMap& map, int W, int H);
// The same for the edge block of `place` on a W x H picture: output pixel
// (X, Y)'s centre maps to its sample's position.
pybind11::dict EdgeGeometry(const BlockPlace& place, int W, int H);
