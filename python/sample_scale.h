// The sample types of strided pictures and how a weighted sum is stored in
// one: full scale 255, 65535 or 1.0; integers rounded and clamped, float32
// only rounded. Shared by the strided painters; depends on geometry/ only.
#pragma once
#include <type_traits>

#include "geometry/smooth_sample.h"

namespace strided {

template <typename Sample>
constexpr double kFullScale = std::is_same_v<Sample, float> ? 1.0
                              : sizeof(Sample) == 1         ? 255.0
                                                            : 65535.0;

template <typename Sample>
Sample Stored(double value) {
  if constexpr (std::is_same_v<Sample, float>) {
    return static_cast<float>(value);
  } else {
    return static_cast<Sample>(RoundedSample(value, kFullScale<Sample>));
  }
}

}  // namespace strided
