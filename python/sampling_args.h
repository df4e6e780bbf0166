// How the file functions read their sampling arguments: interpolation and
// fill as swivlet-rotate's --interpolation and --fill take them.
#pragma once
#include <string>

#include "geometry/block_sampling.h"

// "nearest", "bilinear" or "bicubic", and a fill of "#RRGGBB", "RRGGBB" or
// "transparent"; ValueFault otherwise.
BlockSampling ReadBlockSampling(const std::string& interpolation, const std::string& fill);
