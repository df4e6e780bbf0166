// What a run cuts: the edge block from two presses, as ever, or a box (an
// edge with a depth, four corners, or a rotated rectangle), and how the
// numbers that give a box become its corners and its map.
#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "geometry/box.h"
#include "geometry/box_formats.h"

enum class BoxKind {
  Edge,       // X1 Y1 X2 Y2: the edge block, no box
  EdgeDepth,  // X1 Y1 X2 Y2 D
  Quad,       // X0 Y0 .. X3 Y3
  Rect,       // CX CY W H ANGLE
};

struct BoxRequest {
  BoxKind kind = BoxKind::Edge;
  std::array<double, 8> numbers = {};  // as many as the kind takes, in its order
  AngleConvention convention = AngleConvention::OpenCv;
};

// How many numbers the kind takes.
int BoxNumberCount(BoxKind kind);

// The box's corners (not for BoxKind::Edge).
BoxCorners CornersOf(const BoxRequest& request);

// The map a box gets unless told: perspective for four corners, affine for
// the rest, whose corners make a rectangle.
BoxWarp DefaultWarp(BoxKind kind);

// "affine" or "perspective".
std::optional<BoxWarp> BoxWarpNamed(std::string_view name);

// A real number as box numbers are written: decimal, optionally signed and
// with an exponent, within a double's range; "nan" and "inf" are numbers too
// (and give boxes that cannot be cut).
std::optional<double> BoxNumber(std::string_view text);
