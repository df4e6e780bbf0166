// The JSON that --info prints for an edge: both points, the centre, N, the
// angle (value and the single's bit pattern) and the inside count.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "geometry/float_point.h"
#include "geometry/rotation.h"

// The members, without the braces, so a batch can add its own. An inside count
// not known (a block over the limit is not counted) is null.
std::string InfoMembers(FloatPoint first, FloatPoint second, const Rotation& r,
                        std::optional<std::int64_t> inside);

// The picture's page, before the other members (what a line adds about its
// picture comes before "first", so a single run's object stays the tail of a
// batch's line): "\"page\": K, ".
std::string PageMember(int page);

// A JSON string, quoted, with what JSON requires escaped.
std::string JsonString(const std::string& text);
