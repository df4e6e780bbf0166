// The extension module behind the package swivlet: each function's binding,
// its keyword-only arguments and its docstring. The work lies in the files
// named for each function; faults become Python exceptions in faults.cpp.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "block_info.h"
#include "faults.h"
#include "imaging/json_number.h"
#include "output_name.h"
#include "picture_pixels.h"
#include "picture_source.h"
#include "read_blocks.h"
#include "save_block.h"
#include "source_level.h"
#include "straighten.h"
#include "straighten_box.h"
#include "write_blocks.h"

namespace py = pybind11;
using namespace pybind11::literals;

// The body runs at import, with the GIL held, and its order matters: the fault translator first,
// then numpy's API, then the docstring options, and only then the class and functions those
// options govern. The name _swivlet must match the built library's file name, since Python looks
// for an init function named after it.
PYBIND11_MODULE(_swivlet, m) {
  // Comes before any binding, so that no function can be called while a TypeFault or ValueFault
  // has no translation to a Python exception. It also installs the reporter that keeps a domain
  // error's text for the thread that met it. A second call would add the translator again.
  RegisterFaults();
  // pybind11 finds numpy's C API on first use, in a function-local static whose
  // initialiser imports numpy. Two threads first to get there would hang: the
  // importing one lets the GIL go while it holds the static's guard, the other
  // waits on the guard while it holds the GIL. Found here, at import, no thread
  // can race for it.
  py::detail::npy_api::get();
  // Each docstring opens with its own signature, as Python's own built-in
  // functions do: "name(arguments)" and a line "--", from which
  // inspect.signature, help() and editors read the arguments and their
  // defaults. _swivlet.pyi gives their types; a test holds the two together.
  py::options options;
  // Without this pybind11 would put its own generated signature above each docstring, and Python,
  // which looks for "name(" at the very start, would no longer find the hand-written one. The
  // options object restores the former settings when it is destroyed, so it has to stay a named
  // local that lives to the end of this body; a temporary would undo the setting at once.
  options.disable_function_signatures();
  // Set on _swivlet itself, the inner module, not on the package that wraps it.
  m.attr("__version__") = SWIVLET_VERSION;

  // Gives in-memory pictures a type of their own, since plain bytes already mean a file name
  // wherever a source is taken. There is a getter for data but no setter, so Python code cannot
  // swap the bytes of an existing object. The getter hands out the object held, not a copy of its
  // contents. The constructor's docstring carries its own signature, self included, because the
  // options above silence the generated one there too.
  py::class_<PictureBytes>(m, "PictureBytes",
                           R"(PictureBytes(data)
--

A JPEG, PNG or TIFF picture held in memory, given to read_blocks or
write_blocks where a path would go: swivlet.read_blocks(swivlet.PictureBytes(data),
edges). Plain bytes are a file's name there, as in Python's own file functions.

data: the picture's bytes (bytes, bytearray or memoryview); anything but
  bytes is copied, so that it cannot change while it is read.)")
      .def(py::init(&MakePictureBytes), "data"_a, "__init__(self, data)\n--\n\n")
      .def_property_readonly(
          "data", [](const PictureBytes& p) { return p.data; }, "The picture's bytes.")
      .def("__repr__", [](const PictureBytes& p) {
        // PyBytes_GET_SIZE checks nothing, so data must hold a real bytes object by the time
        // anyone prints it; whatever MakePictureBytes accepts has to be bytes once stored. Only
        // the length is shown, so a picture of 3 bytes prints as PictureBytes(<3 bytes>) and one
        // of many megabytes prints just as briefly.
        return "PictureBytes(<" + std::to_string(PyBytes_GET_SIZE(p.data.ptr())) + " bytes>)";
      });

  // The lambda's parameters and the "name"_a list below are matched by position alone. pybind11
  // checks at compile time that their numbers agree, not their order: swapping out_height and
  // out_width in one of the two would still compile, as both are handles. A new keyword therefore
  // goes into the same place in both, and into the docstring's signature. Handle parameters accept
  // any object, None included, and leave the checking to the functions called; strings, int and
  // bool are converted by pybind11, whose own TypeError comes before the lambda runs. The return
  // type is spelled out because the branches return different types.
  m.def(
      "straighten",
      [](py::handle picture, py::handle edge, py::handle fill, const std::string& channelOrder,
         const std::string& interpolation, const std::string& boxFormat, int margin,
         py::handle warp, const std::string& angleConvention, bool returnGeometry,
         py::handle outSize, py::handle outHeight, py::handle outWidth, py::handle scale,
         py::handle outMaxWidth, py::handle antialias, py::handle corners) -> py::object {
        // The keywords are read before the picture or the edge is looked at, so a fault in them is
        // the one reported when several arguments are wrong. SizeKeywords is filled by position
        // with seven handles of one type: their order must follow its members, and the compiler
        // cannot notice a swap.
        const BoxArgs args = ReadBoxArgs(
            boxFormat, warp, margin, angleConvention,
            SizeKeywords{outSize, outHeight, outWidth, scale, outMaxWidth, antialias, corners});
        // Two painters stand behind one function. A "quad", "rect" or "edge-depth" box goes to
        // StraightenBox whatever its other keywords; an "edge" block goes there only when
        // ScalesEdgeBlock says its size is changed. Straighten below receives nothing of args, so
        // any keyword meant to alter an edge block has to make this test true, or it would be
        // dropped without a word.
        if (args.shape != BoxShape::Edge || ScalesEdgeBlock(args)) {
          // StraightenBox is told of returnGeometry and builds the pair itself, so its result is
          // passed on as it is; wrapping it here as the edge path does would nest one tuple in
          // another.
          return StraightenBox(picture, edge, fill, channelOrder, interpolation, args,
                               returnGeometry);
        }
        // The plain edge block is painted before any geometry is worked out, so a fault in the
        // picture, edge, fill or names is raised from here, whether or not the geometry was asked
        // for.
        py::array block = Straighten(picture, edge, fill, channelOrder, interpolation);
        // The bare array, not a tuple of one: callers that did not ask for the geometry use the
        // result directly as an ndarray.
        if (!returnGeometry) return block;
        // The geometry is derived afresh from the picture and the edge, not taken from the painted
        // block, so a change to how Straighten places its samples needs the same change in
        // EdgeBlockGeometry, or matrix and mask would describe another block. The last argument,
        // false, says that edge is a single edge; straighten_many passes true for its batch.
        return py::make_tuple(block, EdgeBlockGeometry(picture, edge, false));
      },
      "picture"_a, "edge"_a, py::kw_only(), "fill"_a = py::none(), "channel_order"_a = "rgb",
      "interpolation"_a = "nearest", "box_format"_a = "edge", "margin"_a = 0, "warp"_a = py::none(),
      "angle_convention"_a = "opencv", "return_geometry"_a = false, "out_size"_a = py::none(),
      "out_height"_a = py::none(), "out_width"_a = py::none(), "scale"_a = py::none(),
      "out_max_width"_a = py::none(), "antialias"_a = py::none(), "corners"_a = py::none(),
      R"(straighten(picture, edge, *, fill=None, channel_order="rgb", interpolation="nearest", box_format="edge", margin=0, warp=None, angle_convention="opencv", return_geometry=False, out_size=None, out_height=None, out_width=None, scale=None, out_max_width=None, antialias=None, corners=None)
--

The straightened (2N + 1) x (2N + 1) block on the edge, as swivlet-rotate
makes it: a numpy.ndarray.

picture: an ndarray of shape (H, W), (H, W, 1), (H, W, 3) or (H, W, 4), dtype
  uint8, uint16 or float32, any strides; read where it lies, never copied.
edge: four finite numbers (x1, y1, x2, y2), two presses in the picture's
  pixels (column, and row from the top), as swivlet-rotate X1 Y1 X2 Y2 takes
  them; fractional presses go through the same arithmetic.
fill: the value of samples off the picture: a number (every channel) or one
  value per channel. Default: red at the dtype's full scale (255, 65535 or
  1.0) for 3 channels, with alpha at full scale for 4; one-channel pictures
  need a fill. "transparent": a picture of 1 or 3 channels gets an alpha
  channel ((H, W) gives (S, S, 2)), full scale inside and, like every
  channel, 0 outside; a 4-channel picture's samples off it are all 0.
channel_order: "rgb", or "bgr" for OpenCV's arrays: where the default red goes.
interpolation: "nearest" (the tool's default: the pixel each sample falls
  in), "bilinear" (2 x 2 pixels) or "bicubic" (4 x 4, Keys' kernel with
  a = -0.5), as swivlet-rotate --interpolation; the border pixels repeat
  beyond the picture's edge. Integer samples are rounded and clamped to their
  type's range, float32 ones are not clamped.

Returns a block of the picture's dtype and channels; for uint8 RGB it is bit
for bit the tool's block. Coinciding presses give a 1 x 1 block of the fill
and a RuntimeWarning "atan2: DOMAIN error". The GIL is released while the
block is painted.

box_format: "edge" (the default: the edge block above), or a box cut as
  swivlet-rotate cuts it: "edge-depth" (x1, y1, x2, y2, depth), "quad" (8
  numbers x0, y0, .., x3, y3 or a 4 x 2 array: the top-left corner first,
  then clockwise as seen) or "rect" (cx, cy, w, h, angle). A box's output is
  W x H (the longer of each pair of opposite sides, rounded), plus margins.
margin: a box's samples of context on every side.
warp: None (perspective for "quad", affine for the rest), "affine" or
  "perspective".
angle_convention: how a "rect" angle counts: "opencv", "ccw-degrees" or
  "cw-radians", as swivlet-rotate --angle-convention.
return_geometry: True returns (block, geometry), geometry a dict with
  "matrix", the (3, 3) float64 map from output coordinates (origin at the
  output's top-left corner, margins included) to picture coordinates, and
  "mask", (H, W) bool, True where the sample falls on the picture.
A box that cannot be cut raises ValueError with the tool's words.

out_size: (W, H): the box onto exactly W x H output pixels, the aspect not
  kept, as swivlet-rotate --size WxH.
out_height, out_width: the box H high (W wide), the other side following
  its aspect, round(H W0 / H0) from its own size W0 x H0, at least 1.
out_max_width: with out_height, a wider box is squeezed to this width.
scale: the box round(scale W0) x round(scale H0); on the edge block the
  whole 2N + 1 neighbourhood at the scale, as swivlet-rotate --scale.
antialias: "auto" (the default whenever a size is given: a shrunk output
  pixel is the mean of a grid of samples of the rule) or "off" (one sample).
corners: "opencv" for OpenCV's convention (pixel centres at whole numbers,
  the size int() of the longer sides), as swivlet-rotate --corners opencv.)");

  // As in straighten, parameters and argument names pair up by position, but the order is not the
  // same: threads stands between fill and channel_order here, and pad_to comes last. Copying a
  // parameter from one binding to the other needs its place checked in both lists. Since
  // everything after edges is keyword-only, Python callers never see this order, and it can be
  // changed without breaking them.
  m.def(
      "straighten_many",
      [](py::handle picture, py::handle edges, py::handle fill, py::handle threads,
         const std::string& channelOrder, const std::string& interpolation,
         const std::string& boxFormat, int margin, py::handle warp,
         const std::string& angleConvention, bool returnGeometry, py::handle outSize,
         py::handle outHeight, py::handle outWidth, py::handle scale, py::handle outMaxWidth,
         py::handle antialias, py::handle corners, py::handle padTo) -> py::object {
        // Read once for the whole batch: every edge shares one box format, margin, warp and set of
        // sizes. A fault found here belongs to the keywords and not to some edge, so it comes
        // before the edges are read and carries no index.
        const BoxArgs args = ReadBoxArgs(
            boxFormat, warp, margin, angleConvention,
            SizeKeywords{outSize, outHeight, outWidth, scale, outMaxWidth, antialias, corners});
        // The same choice as in straighten with one more case: StraightenMany has no parameter for
        // padding, so pad_to sends even plain edge blocks to StraightenBoxes. With box_format
        // "edge" and no sizes, pad_to="max" goes there and pad_to=None does not. The test is for
        // None and not for truth, so pad_to=0 counts as given and is left to StraightenBoxes to
        // judge.
        if (args.shape != BoxShape::Edge || ScalesEdgeBlock(args) || !padTo.is_none()) {
          // Both returnGeometry and padTo are handed on because together they decide the form of
          // the result: blocks or (batch, widths), each with or without the geometry.
          // StraightenBoxes puts that together, and nothing is added to it here.
          return StraightenBoxes(picture, edges, fill, threads, channelOrder, interpolation, args,
                                 returnGeometry, padTo);
        }
        // Reached only for unscaled, unpadded edge blocks, the case where each block must equal
        // what straighten gives for the same edge. That holds as long as the tests at the head of
        // both lambdas send the same keywords to the plain painter.
        py::list blocks =
            StraightenMany(picture, edges, fill, threads, channelOrder, interpolation);
        if (!returnGeometry) return blocks;
        // With true, edges is taken as many edges, giving one geometry for each block in the same
        // order, so that blocks[i] and geometry[i] belong together. Both calls read the edges from
        // the same Python object, and the result is a pair even for a batch of one.
        return py::make_tuple(blocks, EdgeBlockGeometry(picture, edges, true));
      },
      "picture"_a, "edges"_a, py::kw_only(), "fill"_a = py::none(), "threads"_a = py::none(),
      "channel_order"_a = "rgb", "interpolation"_a = "nearest", "box_format"_a = "edge",
      "margin"_a = 0, "warp"_a = py::none(), "angle_convention"_a = "opencv",
      "return_geometry"_a = false, "out_size"_a = py::none(), "out_height"_a = py::none(),
      "out_width"_a = py::none(), "scale"_a = py::none(), "out_max_width"_a = py::none(),
      "antialias"_a = py::none(), "corners"_a = py::none(), "pad_to"_a = py::none(),
      R"(straighten_many(picture, edges, *, fill=None, threads=None, channel_order="rgb", interpolation="nearest", box_format="edge", margin=0, warp=None, angle_convention="opencv", return_geometry=False, out_size=None, out_height=None, out_width=None, scale=None, out_max_width=None, antialias=None, corners=None, pad_to=None)
--

A list of the blocks of many edges of one picture, in order, each equal to
straighten(picture, edge, fill=fill, channel_order=channel_order,
interpolation=interpolation).

picture, fill, channel_order, interpolation: as straighten takes them.
edges: a (K, 4) array of numbers or any sequence of four-number rows.
threads: how many threads paint the blocks, 1 to 2147483647, never more
  than there are edges; None: one per processor.

box_format, margin, warp, angle_convention: as straighten takes them; edges
  are then boxes, a (K, n) array (quads also (K, 4, 2)) or a sequence of them.
return_geometry: True returns (blocks, geometry), one geometry dict a block.
out_size, out_height, out_width, out_max_width, scale, antialias, corners: as
  straighten takes them.
pad_to: with out_height, a width W or "max" (the widest block's): returns
  (batch, widths) instead, batch one array of shape (K, H, W, C) holding
  each block padded on the right with the fill (a block wider than W
  squeezed to it), widths a (K,) int64 array of the widths used; with
  return_geometry, (batch, widths, geometry).

A fault in an edge names its index; nothing is painted then.)");

  // The std::optional parameters rely on pybind11/stl.h, which turns None into an empty optional.
  // That keeps "not given" apart from a real value: level=0 asks for level 0, while level=None
  // asks for no level. Unlike the two functions above, this lambda chooses no painter; ReadBlocks
  // gets the box arguments for every format, plain edges included, and forms the whole result,
  // with geometry, profile or padding as asked.
  m.def(
      "read_blocks",
      [](py::handle source, py::handle edges, py::handle fill, py::handle threads,
         const std::string& onError, const std::string& channelOrder,
         std::optional<double> maxMegapixels, int page, const std::string& backend,
         std::optional<int> level, std::optional<double> mpp, std::optional<double> magnification,
         const std::string& orientation, bool returnProfile, const std::string& interpolation,
         const std::string& boxFormat, int margin, py::handle warp,
         const std::string& angleConvention, bool returnGeometry, py::handle outSize,
         py::handle outHeight, py::handle outWidth, py::handle scale, py::handle outMaxWidth,
         py::handle antialias, py::handle corners, py::handle padTo) {
        // A statement of its own, so the level keywords are checked before the box keywords in the
        // call below, and both before ReadBlocks touches the source. A wrong keyword is thus
        // reported even when the file does not exist.
        const LevelRequest request = ReadLevelRequest(level, mpp, magnification);
        // The arguments do not follow the lambda's order: the level request moves to the end, just
        // before padTo, and interpolation follows returnProfile. backend and orientation are
        // neighbouring strings, so swapping them would compile and show up only as a complaint
        // about a valid value.
        return ReadBlocks(source, edges, fill, threads, onError, channelOrder, maxMegapixels, page,
                          backend, orientation, returnProfile, interpolation,
                          ReadBoxArgs(boxFormat, warp, margin, angleConvention,
                                      SizeKeywords{outSize, outHeight, outWidth, scale, outMaxWidth,
                                                   antialias, corners}),
                          returnGeometry, request, padTo);
      },
      "source"_a, "edges"_a, py::kw_only(), "fill"_a = py::none(), "threads"_a = py::none(),
      "on_error"_a = "raise", "channel_order"_a = "rgb", "max_megapixels"_a = py::none(),
      "page"_a = 0, "backend"_a = "auto", "level"_a = py::none(), "mpp"_a = py::none(),
      "magnification"_a = py::none(), "orientation"_a = "apply", "return_profile"_a = false,
      "interpolation"_a = "nearest", "box_format"_a = "edge", "margin"_a = 0, "warp"_a = py::none(),
      "angle_convention"_a = "opencv", "return_geometry"_a = false, "out_size"_a = py::none(),
      "out_height"_a = py::none(), "out_width"_a = py::none(), "scale"_a = py::none(),
      "out_max_width"_a = py::none(), "antialias"_a = py::none(), "corners"_a = py::none(),
      "pad_to"_a = py::none(),
      R"(read_blocks(source, edges, *, fill=None, threads=None, on_error="raise", channel_order="rgb", max_megapixels=None, page=0, backend="auto", level=None, mpp=None, magnification=None, orientation="apply", return_profile=False, interpolation="nearest", box_format="edge", margin=0, warp=None, angle_convention="opencv", return_geometry=False, out_size=None, out_height=None, out_width=None, scale=None, out_max_width=None, antialias=None, corners=None, pad_to=None)
--

The uint8 RGB blocks of many edges of a JPEG, PNG, TIFF, WebP, HEIF or JPEG XL
picture, read once with
swivlet-rotate's engine, rules and limits (only the rows the blocks need are
decoded), each equal to the block swivlet-rotate --picture writes for its edge.

source: a path (str, bytes or os.PathLike) or a PictureBytes holding the
  picture's bytes.
edges: a (K, 4) array of numbers or any sequence of four-number rows.
fill: the colour of samples off the picture, as for straighten on a uint8
  RGB picture: None (red), a number (every channel), one value per channel
  in the blocks' channel order, or "transparent" (blocks of shape (S, S, 4),
  alpha 255 inside and every channel 0 outside); or a colour as
  swivlet-rotate --fill takes it, "#RRGGBB" or "RRGGBB".
threads: how many threads make the blocks, 1 to 2147483647, never more than
  there are edges; None: one per processor.
on_error: "raise": an edge whose block is over the limit, or whose pixels
  cannot be read (a damaged tile of a TIFF), raises ValueError naming its
  index; "skip": its place in the list holds None, the other edges' blocks
  made all the same.
channel_order: "rgb", or "bgr" for the blocks' channels in OpenCV's order.
max_megapixels: the limit on the pixels decoded, as swivlet-rotate
  --max-megapixels (None: the tool's default); rows down to the lowest one any
  block reads count, or the whole picture if progressive or interlaced.
page: a TIFF's page, counted from 0 (only the tiles the blocks read are
  decoded, each once); other pictures have page 0 only.
backend: a file's reader, as swivlet-rotate --backend: "auto" (this module's
  own readers, and OpenSlide for the slide formats they cannot read), "tiff"
  (the own readers only) or "openslide" (OpenSlide only, asked for exactly
  the rectangle each block reads).
level, mpp, magnification: one of them reads a pyramid's level, as
  swivlet-rotate --level, --mpp and --magnification do: level K, or the level
  within 1 % of the asked microns per pixel or magnification (else the finer
  level resampled to it, as scale= and antialias= resample); the presses and
  boxes still count in level 0's pixels, divided by the level's downsample,
  and the geometry is on the level read.
orientation: "apply": the picture as viewers show it, its Exif orientation
  applied, the edges' presses counted in its shown pixels; "ignore": the
  stored pixel grid, as swivlet-rotate --ignore-orientation takes it.
return_profile: True returns (blocks, profile) instead: profile is the
  picture's embedded RGB ICC profile as bytes, the one that describes the
  blocks' values (pass it to save(icc_profile=...)), or None when the
  picture has none or its pixels are converted as they are read.
interpolation: "nearest", "bilinear" or "bicubic", as for straighten; the
  blocks are those of swivlet-rotate --interpolation.
box_format, margin, warp, angle_convention: boxes instead of edges, as
  straighten takes them; each block is the uint8 RGB output swivlet-rotate
  --quad, --rect or --depth writes; a box that cannot be cut is an error as
  on_error says.
return_geometry: True puts each block's geometry dict (as straighten's)
  second: (blocks, geometry), or (blocks, geometry, profile).
out_size, out_height, out_width, out_max_width, scale, antialias, corners: a
  box's size, or scale= an edge block's, as straighten takes them.
pad_to: with out_height, as straighten_many takes it: (batch, widths) come
  first instead of the blocks, a block on_error skipped all fill, width 0.

A file that cannot be opened raises OSError; a picture that is not a JPEG or
PNG, or is damaged, raises ValueError with the tool's message.)");

  // No picture is passed, only its size, so nothing is opened or decoded. Width and height are
  // handles, so a value such as 2147483648 reaches BlockInfo, which can answer in its own words;
  // an int parameter, as page is, would have pybind11 refuse it first with a general TypeError.
  // Note that fill follows interpolation here, while in straighten and read_blocks it comes right
  // after the edges.
  m.def(
      "block_info",
      [](py::handle width, py::handle height, py::handle edge, int page,
         const std::string& interpolation, py::handle fill, const std::string& boxFormat,
         int margin, py::handle warp, const std::string& angleConvention, py::handle outSize,
         py::handle outHeight, py::handle outWidth, py::handle scale, py::handle outMaxWidth,
         py::handle antialias, py::handle corners) {
        // BlockInfo receives the box arguments for edges and boxes alike and picks the members of
        // the dict from them, so there is no branch here as in straighten. The keywords go through
        // the same ReadBoxArgs as the painting functions use, which keeps their meaning and their
        // faults the same.
        return BlockInfo(width, height, edge, page, interpolation, fill,
                         ReadBoxArgs(boxFormat, warp, margin, angleConvention,
                                     SizeKeywords{outSize, outHeight, outWidth, scale, outMaxWidth,
                                                  antialias, corners}));
      },
      "width"_a, "height"_a, "edge"_a, py::kw_only(), "page"_a = 0, "interpolation"_a = "nearest",
      "fill"_a = py::none(), "box_format"_a = "edge", "margin"_a = 0, "warp"_a = py::none(),
      "angle_convention"_a = "opencv", "out_size"_a = py::none(), "out_height"_a = py::none(),
      "out_width"_a = py::none(), "scale"_a = py::none(), "out_max_width"_a = py::none(),
      "antialias"_a = py::none(), "corners"_a = py::none(),
      R"(block_info(width, height, edge, *, page=0, interpolation="nearest", fill=None, box_format="edge", margin=0, warp=None, angle_convention="opencv", out_size=None, out_height=None, out_width=None, scale=None, out_max_width=None, antialias=None, corners=None)
--

A dict of what swivlet-rotate --info prints for the edge on a picture of
the given size, the same members in the same order: "interpolation" and
"fill" (the fill as "#RRGGBB" or "transparent"), "orientation" (1: the
picture as stored), "picture" ({"width", "height"}), "page", the picture's
page as given, "first", "second" and "centre" points in the tool's y-up form
(y = height - row), "N", "angle" ({"value", "bits"}) and "inside", the number
of the block's samples that fall on the picture. For a box (box_format,
margin, warp and angle_convention as straighten takes them): "interpolation",
"fill", "orientation", "picture", "page", "box" ({"corners": four (x, y) in
picture pixels, y down; "size": (W, H) with the margins; "matrix": nine
numbers, row-major, from output to picture coordinates}) and "inside".

width, height: the picture's size in pixels, each 1 to 2147483647.
edge: four finite numbers (x1, y1, x2, y2), as straighten takes them.
page: the picture's page, counted from 0, as the tool prints it.
interpolation, fill: as read_blocks takes them.
box_format, margin, warp, angle_convention: as straighten takes them; edge is
  then a box.
out_size, out_height, out_width, out_max_width, scale, antialias, corners: a
  box's size, or scale= an edge block's, as straighten takes them; "box"
  then also has "samples" (x, y) when an output pixel averages more than one,
  and a scaled edge block's dict "scale", "size" and "samples" as
  swivlet-rotate --scale --info prints them.)");

  // SaveBlock is bound directly, without a lambda, so its own C++ parameters must stand in the
  // order block, path, quality, threads, icc_profile. Reordering them in its declaration would tie
  // the names to the wrong values here: quality and threads, for one, could change places
  // unnoticed if their types agree.
  m.def("save", &SaveBlock, "block"_a, "path"_a, py::kw_only(), "quality"_a = py::none(),
        "threads"_a = py::none(), "icc_profile"_a = py::none(),
        R"(save(block, path, *, quality=None, threads=None, icc_profile=None)
--

Writes a uint8 RGB block of shape (S, S, 3) with swivlet-rotate's writers,
the same file as the tool's for the same block, written whole or not at all;
an RGBA block (S, S, 4) goes to PNG only.

block: a uint8 array of shape (S, S, 3) or (S, S, 4), any strides.
path: str, bytes or os.PathLike; the format by its extension (.png, .ppm,
  .jpg, .jpeg or .webp).
quality: the JPEG quality, 1 to 100 (None: 90); for a .webp path, the quality
  that makes it lossy (None: lossless).
threads: how many threads paint and encode its rows, 1 to 2147483647, never
  more than it has rows; None: one per processor.
icc_profile: the bytes of an RGB ICC profile (as read_blocks(...,
  return_profile=True) gives it) written byte for byte into a PNG (iCCP),
  JPEG (APP2) or WebP (ICCP) file; a PPM holds none. A profile of another colour space raises
  ValueError.)");

  // Wrapped by swivlet.write_blocks, which carries its docstring and gives the
  // list the picture's size.
  m.def(
      "_write_blocks",
      [](py::handle source, py::handle edges, py::handle outputs, py::handle threads,
         std::optional<int> quality, std::optional<double> maxMegapixels, int page,
         const std::string& backend, std::optional<int> level, std::optional<double> mpp,
         std::optional<double> magnification, const std::string& orientation,
         const std::string& interpolation, py::handle fill, const std::string& boxFormat,
         int margin, py::handle warp, const std::string& angleConvention, py::handle outSize,
         py::handle outHeight, py::handle outWidth, py::handle scale, py::handle outMaxWidth,
         py::handle antialias, py::handle corners) {
        // The level request and the box arguments are both read before WriteBlocks starts, so a
        // wrong keyword is raised before any output is written. They are arguments of one call, so
        // C++ does not fix which of the two is read first, unlike in read_blocks. The request's
        // place differs too: here it follows backend, there it stands near the end. The tuple
        // returned is unpacked by the Python wrapper, which depends on its order.
        return WriteBlocks(source, edges, outputs, threads, quality, maxMegapixels, page, backend,
                           ReadLevelRequest(level, mpp, magnification), orientation, interpolation,
                           fill,
                           ReadBoxArgs(boxFormat, warp, margin, angleConvention,
                                       SizeKeywords{outSize, outHeight, outWidth, scale,
                                                    outMaxWidth, antialias, corners}));
      },
      "source"_a, "edges"_a, "outputs"_a, py::kw_only(), "threads"_a = py::none(),
      "quality"_a = py::none(), "max_megapixels"_a = py::none(), "page"_a = 0, "backend"_a = "auto",
      "level"_a = py::none(), "mpp"_a = py::none(), "magnification"_a = py::none(),
      "orientation"_a = "apply", "interpolation"_a = "nearest", "fill"_a = py::none(),
      "box_format"_a = "edge", "margin"_a = 0, "warp"_a = py::none(),
      "angle_convention"_a = "opencv", "out_size"_a = py::none(), "out_height"_a = py::none(),
      "out_width"_a = py::none(), "scale"_a = py::none(), "out_max_width"_a = py::none(),
      "antialias"_a = py::none(), "corners"_a = py::none(),
      R"(_write_blocks(source, edges, outputs, *, threads=None, quality=None, max_megapixels=None, page=0, backend="auto", level=None, mpp=None, magnification=None, orientation="apply", interpolation="nearest", fill=None, box_format="edge", margin=0, warp=None, angle_convention="opencv", out_size=None, out_height=None, out_width=None, scale=None, out_max_width=None, antialias=None, corners=None)
--

swivlet.write_blocks's work: (per-edge dicts, width, height, orientation).)");

  // Wrapped by swivlet.Slide.
  m.def("_slide_levels", &SlideLevelsOf, "source"_a, py::kw_only(), "backend"_a = "auto",
        R"(_slide_levels(source, *, backend="auto")
--

A picture's pyramid: {"levels": [{"size", "downsample", "tile"}, ...], "mpp",
"objective_power"}, as swivlet-rotate --slide-info prints it.)");

  // For swivlet.torch, whose readers keep pictures decoded between patches.
  m.def("_read_picture", &ReadPicturePixels, "source"_a, py::kw_only(), "page"_a = 0,
        "orientation"_a = "apply", "max_megapixels"_a = py::none(), "max_bytes"_a,
        R"(_read_picture(source, *, page=0, orientation="apply", max_megapixels=None, max_bytes)
--

(width, height, pixels): the picture as shown, its pixels the (H, W, 3) uint8
RGB array read_blocks samples, or None when they would take more than
max_bytes or a whole read is over the pixel limit.)");

  // For swivlet.torch, whose random patches are sized by a level's pixels.
  m.def(
      "_picture_level", &PictureLevelOf, "source"_a, py::kw_only(), "page"_a = 0,
      "backend"_a = "auto", "level"_a = py::none(), "mpp"_a = py::none(),
      "magnification"_a = py::none(), "orientation"_a = "apply", "max_megapixels"_a = py::none(),
      R"(_picture_level(source, *, page=0, backend="auto", level=None, mpp=None, magnification=None, orientation="apply", max_megapixels=None)
--

Where read_blocks reads the picture with these keywords: {"size": level 0's
shown (width, height), "scale": the level's pixels to the output's, and with
a level asked for "level", "level_size", "downsample" and "mpp" as
write_blocks's records give them}.)");

  // For swivlet.cluster, whose manifests name outputs and whose result lines
  // print numbers exactly as swivlet-rotate does.
  m.def("_output_name", &OutputName, "pattern"_a, "number"_a, R"(_output_name(pattern, number)
--

Output number `number`'s name by swivlet-rotate -o's pattern rules.)");
  // Python's float is a double, and the cast to a single before printing is what settles the
  // digits. The double 0.1 becomes the nearest single, about 0.100000001490116, and 16777217
  // becomes 16777216, since a single keeps 24 significant bits. Printing the double itself would
  // give other digits for most fractions, and result lines would no longer match the tool's text.
  m.def(
      "_json_number", [](double value) { return JsonNumber(static_cast<float>(value)); }, "value"_a,
      R"(_json_number(value)
--

The value as a single, printed in JSON as swivlet-rotate prints it.)");
}
