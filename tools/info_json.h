// The JSON that --info prints for an edge: both points, the centre, N, the
// angle (value and the single's bit pattern) and the inside count.
#pragma once
#include <cstdint>
#include <string>

#include "geometry/float_point.h"
#include "geometry/rotation.h"

// The members, without the braces, so a batch can add its own.
std::string InfoMembers(FloatPoint first, FloatPoint second, const Rotation& r, std::int64_t inside);

// A JSON string, quoted, with what JSON requires escaped.
std::string JsonString(const std::string& text);
