// The JSON that --info prints for an edge: both points, the centre, N, the
// angle (value and the single's bit pattern) and the inside count. Its
// members are an edge's record as docs/records.md gives it, the same names
// with the same meaning as the Python module's and the cluster's records.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "geometry/block_sampling.h"
#include "geometry/box.h"
#include "geometry/float_point.h"
#include "geometry/rotation.h"

// The members, without the braces, so a batch can add its own. An inside count
// not known (a block over the limit is not counted) is null.
std::string InfoMembers(FloatPoint first, FloatPoint second, const Rotation& r,
                        std::optional<std::int64_t> inside);

// A double as the shortest text that reads back as the same double; null if
// not finite.
std::string DoubleJson(double value);

// "box": the corners p0 .. p3 ([x, y], picture pixels, y down), the output's
// "size" [width, height] with margins, and "matrix", row-major 3 x 3, from
// output coordinates (origin at the output's top-left corner, margins
// included) to picture coordinates. Corners and matrix are doubles, written
// as the shortest text that reads back as the same double; null if not
// finite. "samples" [x, y] follows when an output pixel averages more than
// one sample.
std::string BoxMembers(const BoxCorners& corners, const BoxMap& map);

// "orientation" (the Exif orientation applied, 1 to 8), "picture" (the
// shown size, in which the presses count) and "page" (a TIFF's page, 0 for
// other pictures).
std::string PictureMembers(int orientation, int width, int height, int page);
// The sampling members: "interpolation" and "fill", without braces.
std::string SamplingMembers(const BlockSampling& sampling);

// A JSON string, quoted, with what JSON requires escaped.
std::string JsonString(const std::string& text);
