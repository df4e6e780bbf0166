// The picked edges the tests come back to, each under one name: FirstPoint and
// SecondPoint in picture coordinates (y up) on the carried 199 x 278 picture.
// A name says how the second point lies from the first.
#pragma once
#include <ostream>

#include "geometry/float_point.h"

struct NamedEdge {
  const char* name;
  FloatPoint first, second;
};

inline void PrintTo(const NamedEdge& e, std::ostream* os) { *os << e.name; }

namespace edges {
// The load values.
inline constexpr NamedEdge kInitial{"Initial", {0, 20}, {-20, 0}};
// The axis directions: a level edge either way, a vertical one either way.
inline constexpr NamedEdge kRightToLeft{"RightToLeft", {150, 178}, {50, 178}};
inline constexpr NamedEdge kLeftToRight{"LeftToRight", {50, 178}, {150, 178}};
inline constexpr NamedEdge kTopToBottom{"TopToBottom", {100, 228}, {100, 128}};
inline constexpr NamedEdge kBottomToTop{"BottomToTop", {100, 128}, {100, 228}};
// A diagonal at 45 degrees to both axes.
inline constexpr NamedEdge kBottomLeftToTopRight{"BottomLeftToTopRight", {10, 110}, {40, 140}};
// One row of rise over the picture's width, and back.
inline constexpr NamedEdge kNearlyLevel{"NearlyLevel", {198, 177}, {0, 178}};
inline constexpr NamedEdge kNearlyLevelBack{"NearlyLevelBack", {0, 178}, {198, 177}};
// Both presses on one pixel: no direction.
inline constexpr NamedEdge kCoinciding{"Coinciding", {80, 158}, {80, 158}};
// Presses on the picture's top-left and bottom-right pixels.
inline constexpr NamedEdge kCornerToCorner{"CornerToCorner", {0, 278}, {198, 1}};
// At the far reach of a mouse: a block tens of thousands of pixels wide.
inline constexpr NamedEdge kFarDiagonal{"FarDiagonal", {20000, -20000}, {-20000, 20000}};
inline constexpr NamedEdge kFarLevel{"FarLevel", {20000, 139}, {-20000, 139}};

inline constexpr NamedEdge kAll[] = {
    kInitial,     kRightToLeft,          kLeftToRight, kTopToBottom,
    kBottomToTop, kBottomLeftToTopRight, kNearlyLevel, kNearlyLevelBack,
    kCoinciding,  kCornerToCorner,       kFarDiagonal, kFarLevel,
};
}  // namespace edges
