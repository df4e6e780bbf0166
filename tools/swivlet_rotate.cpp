// swivlet-rotate: the window's "rotate" (and the direction of "test") for
// scripts. Same presses, same factors, same block painter, same decoder; the
// block goes to a PNG or PPM file instead of the window.
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "imaging/block_file.h"
#include "geometry/angle_factors.h"
#include "geometry/direction.h"
#include "geometry/press.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "imaging/picture_file.h"
#include "imaging/exception.h"
#include "imaging/picture_payload.h"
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

RasterPicture LoadPicture(const RotateOptions& options) {
  try {
    if (options.picture) return ReadPictureFile(*options.picture);
    const ParsedPayload carried =
        ParsePicturePayload({kCarriedPicturePayload, kCarriedPicturePayloadSize});
    return ReadPictureBytes(carried.stream);
  } catch (const Exception& e) {
    throw Failure{options.picture.value_or(kCarriedName), e.Message()};
  } catch (const std::bad_alloc&) {
    throw Failure{options.picture.value_or(kCarriedName), "out of memory"};
  }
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
  // Ends the stage that began at the previous call (or at construction).
  void Stage(const char* name) {
    const auto now = std::chrono::steady_clock::now();
    char part[64];
    std::snprintf(part, sizeof part, " %s=%.1fms", name,
                  std::chrono::duration<double, std::milli>(now - start_).count());
    text_ += part;
    start_ = now;
  }

 private:
  bool on_;
  std::string text_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

int Run(const RotateOptions& options) {
  StageTimes times;
  RasterPicture picture = LoadPicture(options);
  times.Stage("decode");
  const AngleFactors factors = DeriveAngleFactors(SinglePi);
  const FloatPoint first = PointFromPress(options.X1, options.Y1, picture.Height());
  const FloatPoint second = PointFromPress(options.X2, options.Y2, picture.Height());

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
    RasterSurface block(side, side);
    times.Stage("setup");
    // Rows shared among all processors: the same pixels as on one thread.
    DrawRotatedBlock(block, picture, r.centre.x, r.centre.y, r.N, r.angle, factors.degToRad,
                     BlockOptions{.threads = 0});
    times.Stage("straighten");
    try {
      WriteBlockFile(*options.output, options.format, block);
    } catch (const Exception& e) {
      throw Failure{*options.output, e.Message()};
    }
    times.Stage("encode");
  }
  if (options.info) {
    const std::int64_t inside = CountInsideSamples(picture.Width(), picture.Height(), r.centre.x,
                                                   r.centre.y, r.N, r.angle, factors.degToRad);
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
