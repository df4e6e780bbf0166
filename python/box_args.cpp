/*
 * Turns the module's loosely typed box arguments into checked values, and placed blocks into the
 * matrix and mask given back to Python. The options are read first, since their shape decides how
 * many numbers a box has and how these become corners. Corners then pass the box rule before a map
 * is made of them. Edge blocks go their own way: unscaled ones are described from their place,
 * scaled ones become a map like a box's. Bad input leaves as a ValueFault or TypeFault, so later
 * steps can rely on what they are given.
 */
#include "box_args.h"

#include <cmath>

#include "faults.h"
#include "geometry/block_sample.h"
#include "geometry/box_sample.h"
#include "geometry/rotated_block.h"
#include "geometry/scaled_block.h"
#include "imaging/batch/block_output.h"

namespace py = pybind11;

namespace {

int NumberCount(BoxShape shape) { return shape == BoxShape::Quad ? 8 : 5; }

const char* ShapeWords(BoxShape shape) {
  switch (shape) {
    case BoxShape::Quad: return "8 numbers (x0, y0, .., x3, y3) or 4 x 2";
    case BoxShape::Rect: return "5 numbers (cx, cy, w, h, angle)";
    default: return "5 numbers (x1, y1, x2, y2, depth)";
  }
}

// Reads n without a length check: the caller must have matched the box to NumberCount, 8 numbers
// for a quad and 5 for the rest.
BoxCorners CornersFrom(const double* n, const BoxArgs& args) {
  switch (args.shape) {
    case BoxShape::Quad: {
      const double xy[8] = {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]};
      return QuadCorners(xy);
    }
    case BoxShape::Rect: return RectCorners(n[0], n[1], n[2], n[3], n[4], args.convention);
    default:
      // Written as a negated comparison so that NaN, which compares false with everything, is
      // refused along with negative depths.
      if (!(n[4] >= 0)) throw ValueFault{"the depth must be a number from 0 up"};
      return EdgeDepthCorners(n[0], n[1], n[2], n[3], n[4]);
  }
}

using Numbers = py::array_t<double, py::array::c_style | py::array::forcecast>;

Numbers AsNumbers(py::handle box) {
  // Converts whole numbers and other numeric types to double and lays them out without gaps in row
  // order, which lets callers walk data() as one flat run.
  Numbers numbers = Numbers::ensure(box);
  if (!numbers) {
    // No Python error may stay pending while the C++ exception carries the failure.
    PyErr_Clear();
    throw TypeFault{"a box must be numbers, not " + std::string(Py_TYPE(box.ptr())->tp_name)};
  }
  return numbers;
}

}  // namespace

BoxArgs ReadBoxArgs(const std::string& format, py::handle warp, int margin,
                    const std::string& convention, const SizeKeywords& size) {
  BoxArgs args;
  if (format == "edge") {
    args.shape = BoxShape::Edge;
  } else if (format == "edge-depth") {
    args.shape = BoxShape::EdgeDepth;
  } else if (format == "quad") {
    args.shape = BoxShape::Quad;
    // A quad starts from the perspective warp where the other shapes keep the affine default; an
    // explicit warp= further down replaces either.
    args.warp = BoxWarp::Perspective;
  } else if (format == "rect") {
    args.shape = BoxShape::Rect;
  } else {
    throw ValueFault{"box_format must be \"edge\", \"edge-depth\", \"quad\" or \"rect\", not \"" +
                     format + "\""};
  }
  const std::optional<AngleConvention> c = AngleConventionNamed(convention);
  if (!c) {
    throw ValueFault{"angle_convention must be one of " + AngleConventionChoices() + ", not \"" +
                     convention + "\""};
  }
  args.convention = *c;
  if (margin < 0) throw ValueFault{"margin must be 0 or more, not " + std::to_string(margin)};
  args.margin = margin;
  if (!warp.is_none()) {
    const std::string name = py::cast<std::string>(warp);
    if (name != "affine" && name != "perspective") {
      throw ValueFault{"warp must be \"affine\" or \"perspective\", not \"" + name + "\""};
    }
    args.warp = name == "affine" ? BoxWarp::Affine : BoxWarp::Perspective;
  }
  // Tests the arguments as given, not args.warp, which holds a default even when the caller named
  // no warp. A margin of 0 cannot be told from one left out, so it passes.
  if (args.shape == BoxShape::Edge && (margin != 0 || !warp.is_none())) {
    throw ValueFault{
        "margin= and warp= are for boxes (box_format=\"edge-depth\", \"quad\" or "
        "\"rect\"); the edge block has its own neighbourhood"};
  }
  args.output = ReadBoxOutput(size);
  // scale= is not among the keywords refused here: the edge block accepts it, and functions that
  // cannot scale call RefuseScaledEdge.
  if (args.shape == BoxShape::Edge && SizesABoxOnly(size)) {
    throw ValueFault{
        "out_size=, out_height=, out_width=, out_max_width= and corners= are for boxes; the "
        "edge block takes scale="};
  }
  return args;
}

BoxCorners BoxCornersOf(py::handle box, const BoxArgs& args) {
  const Numbers numbers = AsNumbers(box);
  const bool flat = numbers.ndim() == 1 && numbers.shape(0) == NumberCount(args.shape);
  // In row order a 4 x 2 array holds x0, y0, x1, y1 and so on, the same eight numbers as the flat
  // form, so both can go to CornersFrom unchanged.
  const bool pairs = args.shape == BoxShape::Quad && numbers.ndim() == 2 && numbers.shape(0) == 4 &&
                     numbers.shape(1) == 2;
  if (!flat && !pairs) throw ValueFault{std::string("a box is ") + ShapeWords(args.shape)};
  return CornersFrom(numbers.data(), args);
}

std::vector<BoxCorners> BoxCornerRows(py::handle boxes, const BoxArgs& args) {
  std::vector<BoxCorners> rows;
  // An array is converted once as a whole; a sequence is converted box by box, so its boxes may
  // differ in form, such as one quad flat and the next 4 x 2.
  if (py::isinstance<py::array>(boxes)) {
    const Numbers numbers = AsNumbers(boxes);
    const py::ssize_t n = NumberCount(args.shape);
    const bool flat = numbers.ndim() == 2 && numbers.shape(1) == n;
    const bool pairs = args.shape == BoxShape::Quad && numbers.ndim() == 3 &&
                       numbers.shape(1) == 4 && numbers.shape(2) == 2;
    if (!flat && !pairs) {
      throw ValueFault{std::string("boxes must be an array of rows of ") + ShapeWords(args.shape)};
    }
    for (py::ssize_t k = 0; k < numbers.shape(0); ++k) {
      // Both layouts advance by n doubles per box, as 4 x 2 is also 8: quad 3 starts at number 24.
      rows.push_back(Naming("box " + std::to_string(k),
                            [&] { return CornersFrom(numbers.data() + k * n, args); }));
    }
    return rows;
  }
  // A str counts as a sequence in Python and would otherwise be taken apart into characters.
  if (!py::isinstance<py::sequence>(boxes) || py::isinstance<py::str>(boxes)) {
    throw TypeFault{"boxes must be an array or a sequence of boxes"};
  }
  std::size_t k = 0;
  for (const py::handle box : boxes) {
    rows.push_back(Naming("box " + std::to_string(k++), [&] { return BoxCornersOf(box, args); }));
  }
  return rows;
}

BoxMap PlaceBox(const BoxCorners& corners, const BoxArgs& args) {
  // The rule is asked before the map is made, with the same four arguments, so BoxMapOf gets only
  // boxes the rule passed.
  if (const std::optional<std::string> fault =
          BoxFault(corners, args.warp, args.margin, args.output)) {
    throw ValueFault{*fault};
  }
  return BoxMapOf(corners, args.warp, args.margin, args.output);
}

// A scale of exactly 1 counts as unscaled, so giving scale=1 leaves the edge block on its ordinary
// path.
bool ScalesEdgeBlock(const BoxArgs& args) {
  return args.shape == BoxShape::Edge && args.output.rule == BoxSizeRule::Scale &&
         args.output.scale != 1;
}

namespace {

py::array_t<double> Matrix(const std::array<double, 9>& m) {
  py::array_t<double> matrix({py::ssize_t{3}, py::ssize_t{3}});
  std::copy(m.begin(), m.end(), matrix.mutable_data());
  return matrix;
}

}  // namespace

py::dict BoxGeometry(const BoxMap& map, int W, int H) {
  py::array_t<bool> mask({py::ssize_t{map.OutputHeight()}, py::ssize_t{map.OutputWidth()}});
  bool* out = mask.mutable_data();
  for (int j = 0; j < map.OutputHeight(); ++j) {
    // The terms depend on the row alone and are worked out once for all its columns.
    const BoxRowTerms terms = BoxRowTermsAt(map, j);
    for (int i = 0; i < map.OutputWidth(); ++i) {
      *out++ = BoxSampleFrom(map, BoxColumnU(map, i), terms, W, H).inside;
    }
  }
  py::dict geometry;
  geometry["matrix"] = Matrix(OutputToPicture(map));
  geometry["mask"] = mask;
  return geometry;
}

py::dict EdgeGeometry(const BlockPlace& b, int W, int H) {
  // N pixels on each side of the centre one: N = 2 gives a side of 5.
  const int side = 2 * b.N + 1;
  py::array_t<bool> mask({py::ssize_t{side}, py::ssize_t{side}});
  bool* out = mask.mutable_data();
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      *out++ = SampleAt(b.N - row, column - b.N, b.turn, b.centreX, b.centreY, W, H).inside;
    }
  }
  // Block pixel (X, Y) samples centre + (X - N) (c, s) + (N - Y) (-s, c), y
  // up; its centre is (X + 0.5, Y + 0.5).
  const double c = b.turn.c, s = b.turn.s, half = b.N + 0.5;
  py::dict geometry;
  // The picture's y runs down, so the y row is H minus the y-up position. With c = 1, s = 0, N =
  // 2, centre (10, 20) and H = 100, half is 2.5 and the offsets are 7.5 and 77.5; the middle
  // pixel's centre (2.5, 2.5) then maps to (10, 80), which is the centre seen from the top.
  geometry["matrix"] = Matrix({c, s, b.centreX - half * (c + s),  //
                               -s, c, H - b.centreY + half * (s - c), 0, 0, 1});
  geometry["mask"] = mask;
  return geometry;
}

BoxMap PlaceScaledEdge(const Presses& presses, const BoxArgs& args, int H) {
  const Rotation r = PlaceEdge(presses, H).rotation;
  const double scale = args.output.scale;
  // The unscaled half-size must fit an int even where the scaled block is
  // within the limit.
  const std::optional<std::string> fault =
      r.side < (1LL << 30) ? ScaledBlockFault(r.side, scale) : BlockLimitFault(r);
  // Must come before the map is made, which takes the half-size N and relies on the limit having
  // been checked.
  if (fault) throw ValueFault{*fault};
  return ScaledBlockMap(TurnOf(r.angle, DegToRad()), r.centre.x, r.centre.y, r.N, H, scale,
                        args.output.antialias);
}

void RefuseScaledEdge(const BoxArgs& args, const char* function) {
  if (ScalesEdgeBlock(args)) {
    throw ValueFault{std::string(function) +
                     " makes edge blocks at their own size; scale= is for its boxes, or for "
                     "straighten and straighten_many"};
  }
}
