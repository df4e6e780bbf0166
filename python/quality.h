// The quality= argument of save and write_blocks: None, or a whole number
// from 1 to 100 (the JPEG quality, and the one that makes a WebP lossy).
#pragma once
#include <optional>
#include <string>

#include "faults.h"

inline void CheckQuality(std::optional<int> quality) {
  if (quality && (*quality < 1 || *quality > 100)) {
    throw ValueFault{"quality takes a whole number from 1 to 100, not " + std::to_string(*quality)};
  }
}
