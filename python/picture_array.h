// Pictures as numpy arrays: (H, W), (H, W, 1), (H, W, 3) or (H, W, 4) of
// uint8, uint16 or float32 in the machine's byte order, any strides, read
// where they lie. Also the outside colour (fill) in the picture's sample
// type, the channel order, and new blocks shaped like the picture.
#pragma once
#include <array>
#include <cstddef>
#include <string>

#include <pybind11/numpy.h>

#include "geometry/interpolation.h"
#include "strided_block.h"

struct PictureArray {
  pybind11::array array;  // keeps the memory alive while the block is painted
  StridedPicture strided;
  bool channelAxis = false;  // (H, W, C) rather than (H, W)
};

// Throws TypeFault for what is not an ndarray, ValueFault for a shape, a
// dtype or a byte order the module does not take.
PictureArray ReadPictureArray(pybind11::handle picture);

enum class ChannelOrder { Rgb, Bgr };
// "rgb" or "bgr"; ValueFault otherwise.
ChannelOrder ReadChannelOrder(const std::string& order);

// One sample per channel in the picture's sample type.
using FillSamples = std::array<std::byte, 16>;

// "transparent": all zeros, for the block's channels (one more than the
// picture's when it has no alpha of its own; see AddsAlpha).
// None: red at the sample type's full scale for 3 channels, and with alpha
// at full scale for 4, red where the channel order puts it; a one-channel
// picture needs an explicit fill. A number is every channel's; a sequence has
// one value per channel. Each value must be a number in the type's range
// (whole for the integer types). Throws TypeFault or ValueFault.
FillSamples ReadFill(pybind11::handle fill, const PictureArray& picture, ChannelOrder order);
// The same for blocks of `channels` samples of `sampleBytes` bytes each.
FillSamples ReadFill(pybind11::handle fill, int channels, int sampleBytes, ChannelOrder order);

// Whether the fill is the string "transparent".
bool IsTransparent(pybind11::handle fill);
// Whether a transparent fill gives the picture's blocks an alpha channel:
// pictures of one or three channels have none of their own.
bool AddsAlpha(const PictureArray& picture, pybind11::handle fill);

// "nearest", "bilinear" or "bicubic"; ValueFault otherwise.
Interpolation ReadInterpolation(const std::string& name);

// A new side x side block with the picture's dtype and channel axis, with
// one channel more when `addAlpha` (and then always a channel axis).
pybind11::array NewBlock(const PictureArray& picture, int side, bool addAlpha = false);
// The same, width x height (a box's output).
pybind11::array NewBlock(const PictureArray& picture, int width, int height, bool addAlpha);
