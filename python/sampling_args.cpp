/*
 * Reads the interpolation first and then the fill, so a wrong interpolation is reported before a
 * wrong fill, and returns both in one BlockSampling.
 */
#include "sampling_args.h"

#include <optional>

#include "faults.h"
#include "picture_array.h"

BlockSampling ReadBlockSampling(const std::string& interpolation, const std::string& fill) {
  BlockSampling sampling{ReadInterpolation(interpolation), {}};
  const std::optional<OutsideFill> outside = OutsideFillNamed(fill);
  if (!outside) {
    throw ValueFault{
        "fill takes a colour as \"#RRGGBB\" or \"RRGGBB\", or \"transparent\", not \"" + fill +
        "\""};
  }
  sampling.fill = *outside;
  return sampling;
}
