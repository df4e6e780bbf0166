// swivlet-rotate: the window's "rotate" (and the direction of "test") for
// scripts. Same presses, same factors, same block painter, same decoder; the
// block goes to a PNG, PPM or JPEG file instead of the window.
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "imaging/block_file.h"
#include "geometry/angle_factors.h"
#include "geometry/block_band.h"
#include "geometry/block_region.h"
#include "geometry/direction.h"
#include "geometry/press.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "imaging/picture_file.h"
#include "imaging/exception.h"
#include "imaging/picture_payload.h"
#include "imaging/region_picture.h"
#include "rotate_options.h"
#include "shown_name.h"

// The carried picture's payload, built in from the asset.
extern const std::uint8_t kCarriedPicturePayload[];
extern const std::size_t kCarriedPicturePayloadSize;

namespace {

constexpr char kCarriedName[] = "carried picture";

// A failure to report as "swivlet-rotate: <subject>: <cause>".
struct Failure {
  std::string subject;
  std::string cause;
};

// Runs a step of reading the picture, its failures named after the picture.
template <class Step>
auto PictureStep(const RotateOptions& options, const Step& step) {
  try {
    return step();
  } catch (const Exception& e) {
    throw Failure{options.picture.value_or(kCarriedName), e.Message()};
  } catch (const std::bad_alloc&) {
    throw Failure{options.picture.value_or(kCarriedName), "out of memory"};
  }
}

// Opens the picture: its size is read, none of its pixels yet.
std::unique_ptr<PictureReader> OpenPicture(const RotateOptions& options) {
  return PictureStep(options, [&] {
    if (options.picture) return std::make_unique<PictureReader>(*options.picture);
    const ParsedPayload carried =
        ParsePicturePayload({kCarriedPicturePayload, kCarriedPicturePayloadSize});
    return std::make_unique<PictureReader>(carried.stream);
  });
}

std::string Number(float value) {
  if (std::isnan(value)) return "null";
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string PointJson(FloatPoint p) {
  return "{\"x\": " + Number(p.x) + ", \"y\": " + Number(p.y) + "}";
}

std::string InfoJson(FloatPoint first, FloatPoint second, const Rotation& r, std::int64_t inside) {
  char bits[16];
  std::snprintf(bits, sizeof bits, "0x%08X", std::bit_cast<std::uint32_t>(r.angle));
  return "{\"first\": " + PointJson(first) + ", \"second\": " + PointJson(second) +
         ", \"centre\": " + PointJson(r.centre) + ", \"N\": " + std::to_string(r.N) +
         ", \"angle\": {\"value\": " + Number(r.angle) + ", \"bits\": \"" + bits +
         "\"}, \"inside\": " + std::to_string(inside) + "}";
}

// With SWIVLET_ROTATE_TIMES set in the environment, how long each stage took
// goes to stderr after the run; the normal output is unchanged.
class StageTimes {
 public:
  StageTimes() : on_(std::getenv("SWIVLET_ROTATE_TIMES") != nullptr) {}
  ~StageTimes() {
    if (on_ && !text_.empty()) std::fprintf(stderr, "swivlet-rotate: times%s\n", text_.c_str());
  }
  // A figure that is no stage of its own, such as time summed over threads.
  void Note(const char* name, double milliseconds) {
    char part[64];
    std::snprintf(part, sizeof part, " %s=%.1fms", name, milliseconds);
    text_ += part;
  }
  // Ends the stage that began at the previous call (or at construction).
  void Stage(const char* name) {
    const auto now = std::chrono::steady_clock::now();
    Note(name, std::chrono::duration<double, std::milli>(now - start_).count());
    start_ = now;
  }

 private:
  bool on_;
  std::string text_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

int Run(const RotateOptions& options) {
  StageTimes times;
  const std::unique_ptr<PictureReader> picture = OpenPicture(options);
  const int W = picture->Width(), H = picture->Height();
  times.Stage("open");
  const AngleFactors factors = DeriveAngleFactors(SinglePi);
  const FloatPoint first = PointFromPress(options.X1, options.Y1, H);
  const FloatPoint second = PointFromPress(options.X2, options.Y2, H);

  // The block is judged before anything is printed, allocated or counted.
  const bool wantsBlock = options.output || options.info;
  // Only a block needs the rotation (coinciding points report their domain
  // error once, from whichever of the two is asked for first).
  const Rotation r = wantsBlock ? RotationFromEdge(first, second, factors.radToDeg) : Rotation{};
  if (wantsBlock && !BlockWithinLimit(r.side)) {
    throw Failure{options.output.value_or("block"),
                  "block of " + std::to_string(r.side) + " x " + std::to_string(r.side) +
                      " samples is over the limit of " +
                      std::to_string(kMaxBlockSamples / 1'000'000) + " megasamples"};
  }
  if (options.direction) {
    std::printf("%s\n", DirectionText(EdgeDirection(first, second, factors.radToDeg)).c_str());
  }
  if (!wantsBlock) return 0;
  const int side = static_cast<int>(r.side);

  if (options.output) {
    // Only the part of the picture the block reads is decoded; the painter
    // sees it at its place in the picture's extent and paints what it would
    // from the whole picture.
    const PictureRect rect =
        BlockReadRect(W, H, r.centre.x, r.centre.y, r.N, r.angle, factors.degToRad);
    RegionPicture region = PictureStep(options, [&] { return RegionPicture(W, H, rect); });
    PictureStep(options, [&] { picture->ReadRect(rect, region.Row(0), W); });
    times.Stage("decode");
    const BlockBandPainter painter(region.View(), r.centre.x, r.centre.y, r.N, r.angle,
                                   factors.degToRad);
    // Painted a band at a time, on every processor, straight into the writer.
    std::atomic<std::int64_t> paintNanoseconds{0};
    const BlockRows rows{side, side, [&](int top, int last, std::uint32_t* out) {
                           const auto start = std::chrono::steady_clock::now();
                           painter.Paint(top, last, out, side);
                           paintNanoseconds += std::chrono::nanoseconds(
                                                   std::chrono::steady_clock::now() - start)
                                                   .count();
                         }};
    try {
      WriteBlockFile(*options.output, options.format, rows,
                     {.jpegQuality = options.quality.value_or(kDefaultJpegQuality)});
    } catch (const Exception& e) {
      throw Failure{*options.output, e.Message()};
    }
    times.Stage("write");
    times.Note("straighten_cpu", paintNanoseconds / 1e6);
  }
  if (options.info) {
    const std::int64_t inside =
        CountInsideSamples(W, H, r.centre.x, r.centre.y, r.N, r.angle, factors.degToRad);
    std::printf("%s\n", InfoJson(first, second, r, inside).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  RotateOptions options;
  try {
    options = ParseRotateOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "swivlet-rotate: %s (%s)\n", e.message.c_str(), "try --help");
    return 2;
  }
  if (options.help) {
    std::printf("%s\n\n%s", kRotateUsage, kRotateHelp);
    return 0;
  }
  try {
    return Run(options);
  } catch (const Failure& f) {
    std::fprintf(stderr, "swivlet-rotate: %s: %s\n", ShownName(f.subject).c_str(), f.cause.c_str());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "swivlet-rotate: out of memory\n");
  }
  return 1;
}
