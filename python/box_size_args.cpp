/*
 * Reads the optional size keywords into one BoxOutput, where at most one rule says how the block's
 * size is found. Each keyword is checked on its own as it is read, and only then is the
 * combination judged. The options that depend on the chosen rule, the width cap and the antialias
 * default, come after that. None means not given throughout, and with no size keyword the rule
 * stays the box's own.
 */
#include "box_size_args.h"

#include <cmath>
#include <string>

#include "faults.h"
#include "geometry/rotation.h"
#include "whole_number.h"

namespace py = pybind11;

namespace {

std::string Limit() { return std::to_string(kMaxBlockSamples / 1'000'000) + " megasamples"; }

std::int64_t Side(py::handle value, const char* name) {
  const int n = WholeNumberFrom(value, name, 1);
  // A block is at least one pixel the other way, so a side over the limit is too much by itself.
  if (n > kMaxBlockSamples) {
    throw ValueFault{std::string(name) + "=" + std::to_string(n) + " is over the block limit of " +
                     Limit()};
  }
  return n;
}

}  // namespace

BoxOutput ReadBoxOutput(const SizeKeywords& k) {
  BoxOutput output;
  int given = 0;
  if (!k.outSize.is_none()) {
    ++given;
    // A str is a sequence too, and one of two characters would pass the length test.
    if (!py::isinstance<py::sequence>(k.outSize) || py::isinstance<py::str>(k.outSize) ||
        py::len(k.outSize) != 2) {
      throw TypeFault{"out_size must be (width, height), two whole numbers of pixels"};
    }
    const py::sequence pair = py::reinterpret_borrow<py::sequence>(k.outSize);
    output.rule = BoxSizeRule::Exact;
    output.width = Side(pair[0], "out_size width");
    output.height = Side(pair[1], "out_size height");
    // Dividing avoids forming a product that could be very large, and decides the same for whole
    // numbers: with a limit of 12 and height 5 the quotient is 2, so width 3 is refused, as 15 is
    // over 12.
    if (output.width > kMaxBlockSamples / output.height) {
      throw ValueFault{"out_size=(" + std::to_string(output.width) + ", " +
                       std::to_string(output.height) + ") is over the block limit of " + Limit()};
    }
  }
  if (!k.outHeight.is_none()) {
    ++given;
    output.rule = BoxSizeRule::Height;
    output.height = Side(k.outHeight, "out_height");
  }
  if (!k.outWidth.is_none()) {
    ++given;
    output.rule = BoxSizeRule::Width;
    output.width = Side(k.outWidth, "out_width");
  }
  if (!k.scale.is_none()) {
    ++given;
    if (!py::isinstance<py::float_>(k.scale) && !py::isinstance<py::int_>(k.scale)) {
      throw TypeFault{"scale must be a number"};
    }
    const double scale = py::cast<double>(k.scale);
    // The negated test catches NaN as well as 0 and negative numbers; infinity needs the second
    // test.
    if (!(scale > 0) || !std::isfinite(scale)) {
      throw ValueFault{"scale must be a number above 0, not " +
                       py::str(k.scale).cast<std::string>()};
    }
    if (scale > static_cast<double>(kMaxBlockSamples)) {
      throw ValueFault{"scale=" + py::str(k.scale).cast<std::string>() +
                       " is over the block limit of " + Limit()};
    }
    output.rule = BoxSizeRule::Scale;
    output.scale = scale;
  }
  // Counted after all four were read, so a bad value is reported by its own message before the
  // clash is.
  if (given > 1) {
    throw ValueFault{"give one of out_size=, out_height=, out_width= and scale="};
  }
  if (!k.outMaxWidth.is_none()) {
    if (output.rule != BoxSizeRule::Height) {
      throw ValueFault{
          "out_max_width= caps an out_height= block's width; it goes with out_height="};
    }
    output.maxWidth = Side(k.outMaxWidth, "out_max_width");
  }
  // Asking for a size by any rule turns antialiasing on, even scale=1; antialias= below can
  // override it both ways.
  output.antialias = output.rule != BoxSizeRule::Own;
  if (!k.antialias.is_none()) {
    const std::string name = py::isinstance<py::str>(k.antialias)
                                 ? py::cast<std::string>(k.antialias)
                                 : std::string("(not a str)");
    if (name != "auto" && name != "off") {
      throw ValueFault{"antialias must be \"auto\", \"off\" or None, not " +
                       py::repr(k.antialias).cast<std::string>()};
    }
    output.antialias = name == "auto";
  }
  if (!k.corners.is_none()) {
    if (!py::isinstance<py::str>(k.corners) || py::cast<std::string>(k.corners) != "opencv") {
      throw ValueFault{"corners must be None or \"opencv\", not " +
                       py::repr(k.corners).cast<std::string>()};
    }
    output.opencvCorners = true;
  }
  return output;
}

// antialias= is left out along with scale=, so giving it with the edge block is not refused.
bool SizesABoxOnly(const SizeKeywords& k) {
  return !k.outSize.is_none() || !k.outHeight.is_none() || !k.outWidth.is_none() ||
         !k.outMaxWidth.is_none() || !k.corners.is_none();
}
