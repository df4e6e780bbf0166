/*
 * Describes a numpy picture by pointer, sizes and strides without copying it, and makes the fill
 * samples and empty blocks that go with it. ReadPictureArray settles the sample size and channel
 * count, which ReadFill then uses to encode a fill through PutSample, one call per channel.
 * AddsAlpha says whether blocks get an extra channel, and NewBlock takes that answer to shape
 * them. Bad arguments leave as TypeFault or ValueFault, with Python's own error flag cleared first
 * where it was set.
 */
#include "picture_array.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "faults.h"
#include "geometry/block_sampling.h"

namespace py = pybind11;

namespace {

std::string TypeName(py::handle object) { return Py_TYPE(object.ptr())->tp_name; }

std::string ShapeText(const py::array& array) {
  return py::str(array.attr("shape")).cast<std::string>();
}

// The value as the picture's sample, checked against the type's range.
void PutSample(py::handle value, int sampleBytes, std::byte* to) {
  // Complex numbers are refused by name, so they get this message rather than a failed conversion
  // to double.
  if (!PyNumber_Check(value.ptr()) || PyComplex_Check(value.ptr())) {
    throw TypeFault{"a fill value must be a number, not " + TypeName(value)};
  }
  const double number = PyFloat_AsDouble(value.ptr());
  // -1.0 is a valid result as well as PyFloat_AsDouble's error mark, so the error flag decides. It
  // is cleared before the throw, so that no Python error stays pending beside the C++ one.
  if (number == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    throw ValueFault{"fill value " + py::repr(value).cast<std::string>() +
                     " is out of the picture's range"};
  }
  // The range tests below would refuse nan too; this gives it a plainer message.
  if (std::isnan(number)) throw ValueFault{"fill value nan is not a number"};
  const auto outOfRange = [&](const char* range) {
    return ValueFault{"fill value " + py::repr(value).cast<std::string>() +
                      " does not fit the picture's samples (" + range + ")"};
  };
  if (sampleBytes == 4) {
    // Tested as a double, before narrowing: 1e39 and the infinities are refused here instead of
    // reaching the cast. The magnitude is limited, not the precision, so 0.1 is accepted and
    // rounded.
    if (!(std::fabs(number) <= FLT_MAX)) throw outOfRange("finite float32 values");
    const float sample = static_cast<float>(number);
    std::memcpy(to, &sample, sizeof sample);
    return;
  }
  const double top = sampleBytes == 1 ? 255.0 : 65535.0;
  // For one-byte samples 256 is over the top, and 254.5 fails because its floor is 254. After this
  // the casts below lose nothing.
  if (number < 0 || number > top || number != std::floor(number)) {
    throw outOfRange(sampleBytes == 1 ? "whole numbers from 0 to 255"
                                      : "whole numbers from 0 to 65535");
  }
  if (sampleBytes == 1) {
    const auto sample = static_cast<std::uint8_t>(number);
    std::memcpy(to, &sample, sizeof sample);
  } else {
    const auto sample = static_cast<std::uint16_t>(number);
    std::memcpy(to, &sample, sizeof sample);
  }
}

}  // namespace

PictureArray ReadPictureArray(py::handle picture) {
  if (!py::isinstance<py::array>(picture)) {
    throw TypeFault{"picture must be a numpy.ndarray, not " + TypeName(picture)};
  }
  PictureArray result;
  result.array = py::reinterpret_borrow<py::array>(picture);
  const py::array& a = result.array;
  const py::dtype dtype = a.dtype();
  StridedPicture& p = result.strided;
  // Told by numpy's own type number and byte order, without a Python call:
  // '>u2' is a uint16 in the other order, not one of ours.
  const auto* descr = py::detail::array_descriptor_proxy(dtype.ptr());
  constexpr char kForeignOrder = std::endian::native == std::endian::little ? '>' : '<';
  using Api = py::detail::npy_api;
  // Only the foreign mark is refused, so numpy's '=' for native order and '|' for types without a
  // byte order both pass.
  if (descr->byteorder != kForeignOrder && descr->type_num == Api::NPY_UBYTE_) {
    p.sampleBytes = 1;
  } else if (descr->byteorder != kForeignOrder && descr->type_num == Api::NPY_USHORT_) {
    p.sampleBytes = 2;
  } else if (descr->byteorder != kForeignOrder && descr->type_num == Api::NPY_FLOAT_) {
    p.sampleBytes = 4;
  } else {
    throw ValueFault{"picture dtype " + py::str(py::handle(dtype)).cast<std::string>() +
                     " is not one of uint8, uint16, float32 (in the machine's byte order)"};
  }
  const bool shapeFits =
      a.ndim() == 2 || (a.ndim() == 3 && (a.shape(2) == 1 || a.shape(2) == 3 || a.shape(2) == 4));
  if (!shapeFits) {
    throw ValueFault{"picture shape " + ShapeText(a) +
                     " is not (H, W), (H, W, 1), (H, W, 3) or (H, W, 4)"};
  }
  // The sides are narrowed to int below, so they are checked first while still in numpy's wider
  // type.
  if (a.shape(0) > std::numeric_limits<int>::max() ||
      a.shape(1) > std::numeric_limits<int>::max()) {
    throw ValueFault{"picture shape " + ShapeText(a) + " has a side over 2147483647 pixels"};
  }
  result.channelAxis = a.ndim() == 3;
  p.data = static_cast<const std::byte*>(a.data());
  p.height = static_cast<int>(a.shape(0));
  p.width = static_cast<int>(a.shape(1));
  p.channels = result.channelAxis ? static_cast<int>(a.shape(2)) : 1;
  // numpy's strides are in bytes and may be negative, as in a flipped view; data() is the address
  // of element (0, 0) either way.
  p.rowStride = a.strides(0);
  p.columnStride = a.strides(1);
  // Without a channel axis there is one channel, so no step between channels is needed.
  p.channelStride = result.channelAxis ? a.strides(2) : 0;
  return result;
}

ChannelOrder ReadChannelOrder(const std::string& order) {
  if (order == "rgb") return ChannelOrder::Rgb;
  if (order == "bgr") return ChannelOrder::Bgr;
  throw ValueFault{"channel_order must be \"rgb\" or \"bgr\", not \"" + order + "\""};
}

bool IsTransparent(py::handle fill) {
  return py::isinstance<py::str>(fill) && fill.cast<std::string>() == "transparent";
}

// A four-channel picture keeps its count, since its own alpha can hold the transparency.
bool AddsAlpha(const PictureArray& picture, py::handle fill) {
  return IsTransparent(fill) && picture.strided.channels != 4;
}

Interpolation ReadInterpolation(const std::string& name) {
  if (const std::optional<Interpolation> rule = InterpolationNamed(name)) return *rule;
  throw ValueFault{"interpolation must be \"nearest\", \"bilinear\" or \"bicubic\", not \"" + name +
                   "\""};
}

// Uses the picture's own channel count, even where AddsAlpha is true. The added alpha sample is
// then zero all the same, because a transparent fill returns the whole array zeroed.
FillSamples ReadFill(py::handle fill, const PictureArray& picture, ChannelOrder order) {
  return ReadFill(fill, picture.strided.channels, picture.strided.sampleBytes, order);
}

// The samples lie packed from the first byte, channel c at c * sampleBytes; four float32 channels
// fill the 16 bytes exactly. The order of the tests matters: "transparent" must be taken before
// other strings are refused, and strings before sequences.
FillSamples ReadFill(py::handle fill, int channels, int sampleBytes, ChannelOrder order) {
  FillSamples samples{};
  std::byte* to = samples.data();
  // Zero in every type, float32 included.
  if (IsTransparent(fill)) return samples;
  if (py::isinstance<py::str>(fill)) {
    throw TypeFault{"a fill value must be a number, not str (" +
                    py::repr(fill).cast<std::string>() +
                    "); the one word a fill may be is \"transparent\""};
  }
  if (fill.is_none()) {
    if (channels == 1) {
      throw ValueFault{"a one-channel picture needs an explicit fill"};
    }
    const py::int_ zero(0);
    const py::object full = sampleBytes == 4 ? py::object(py::float_(1.0))
                                             : py::object(py::int_(sampleBytes == 1 ? 255 : 65535));
    std::vector<py::object> values(channels, zero);
    // Red goes first for Rgb and third for Bgr: a uint16 picture of four channels in Bgr order
    // gets 0, 0, 65535, 65535.
    values[order == ChannelOrder::Rgb ? 0 : 2] = full;
    if (channels == 4) values[3] = full;
    for (int c = 0; c < channels; ++c) PutSample(values[c], sampleBytes, to + c * sampleBytes);
    return samples;
  }
  // A zero-dimensional array passes PySequence_Check but has no length, so it is set apart here
  // and read as one number for every channel.
  const bool scalarArray = py::isinstance<py::array>(fill) && fill.attr("ndim").cast<int>() == 0;
  if (PySequence_Check(fill.ptr()) && !PyUnicode_Check(fill.ptr()) && !PyBytes_Check(fill.ptr()) &&
      !scalarArray) {
    const py::sequence values = py::reinterpret_borrow<py::sequence>(fill);
    // The count must match exactly: three values for a four-channel picture are refused, not
    // completed with an alpha.
    if (static_cast<int>(values.size()) != channels) {
      throw ValueFault{"fill has " + std::to_string(values.size()) + " values for a picture of " +
                       std::to_string(channels) + " channel" + (channels == 1 ? "" : "s")};
    }
    for (int c = 0; c < channels; ++c) PutSample(values[c], sampleBytes, to + c * sampleBytes);
    return samples;
  }
  for (int c = 0; c < channels; ++c) PutSample(fill, sampleBytes, to + c * sampleBytes);
  return samples;
}

py::array NewBlock(const PictureArray& picture, int side, bool addAlpha) {
  return NewBlock(picture, side, side, addAlpha);
}

py::array NewBlock(const PictureArray& picture, int width, int height, bool addAlpha) {
  std::vector<py::ssize_t> shape{height, width};
  // addAlpha counts as 0 or 1: three channels become 4, and an (H, W) picture becomes (H, W, 2).
  // Without it an (H, W) picture gives an (H, W) block.
  if (picture.channelAxis || addAlpha) shape.push_back(picture.strided.channels + addAlpha);
  // The samples are not set here; the caller has to paint the whole block.
  return py::array(picture.array.dtype(), shape);
}
