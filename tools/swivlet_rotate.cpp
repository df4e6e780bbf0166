// swivlet-rotate: the window's "rotate" (and the direction of "test") for
// scripts. Same presses, same factors, same block painter, same decoder; the
// block goes to a PNG, PPM or JPEG file, or standard output, instead of the
// window.
// With --edges, many blocks from one picture (batch.h); with --depth, --quad
// or --rect, a box (single_box.h); with --boxes, many (box_batch.h).
#include "swivlet_rotate.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "batch.h"
#include "block_work.h"
#include "box_batch.h"
#include "geometry/angle_factors.h"
#include "geometry/block_region.h"
#include "geometry/direction.h"
#include "geometry/press.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "imaging/batch/block_output.h"
#include "imaging/exception.h"
#include "imaging/shown_name.h"
#include "info_json.h"
#include "level_picture.h"
#include "progress.h"
#include "rotate_options.h"
#include "single_box.h"

namespace {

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

// The output in messages.
std::string OutputName(const std::string& output) {
  return output == "-" ? "standard output" : output;
}

// One edge from the command line. Only the part of the picture the block
// reads is decoded; --info and --direction need its size alone.
int RunSingle(const RotateOptions& options) {
  StageTimes times;
  Progress progress(0, options.quiet);
  progress.Stage("reading the picture");
  // Presses, blocks and --info are in the picture as viewers show it; on a
  // pyramid's level, the presses on level 0 divided by its downsample.
  const LevelPicture picture = OpenLevelPicture(options);
  // At a --scale, or on a level between resolutions: the block through its box map.
  if (ScalesEdgeBlock(picture, options)) return RunScaledEdgeBlock(options, picture, progress);
  const std::unique_ptr<PictureReader>& stored = picture.stored;
  OrientedReader& reader = *picture.reader;
  const int W = reader.Width(), H = reader.Height();
  times.Stage("open");
  const AngleFactors factors = DeriveAngleFactors(SinglePi);
  const FloatPoint first = picture.Point(options.X1, options.Y1);
  const FloatPoint second = picture.Point(options.X2, options.Y2);

  // The block is judged before anything is printed, allocated or counted.
  const bool wantsBlock = options.output || options.info;
  // Only a block needs the rotation (coinciding points report their domain
  // error once, from whichever of the two is asked for first).
  const Rotation r = wantsBlock ? RotationFromEdge(first, second, factors.radToDeg) : Rotation{};
  if (wantsBlock) {
    if (const std::optional<std::string> fault = BlockLimitFault(r)) {
      throw Failure{options.output.value_or("block"), *fault};
    }
  }
  if (options.direction) {
    std::printf("%s\n", DirectionText(EdgeDirection(first, second, factors.radToDeg)).c_str());
  }
  if (!wantsBlock) return 0;

  if (options.output) {
    const PictureRect rect =
        BlockReadRect(W, H, r.centre.x, r.centre.y, r.N, r.angle, factors.degToRad,
                      TapReach(options.sampling.interpolation));
    const std::unique_ptr<RegionPicture> region = ReadSourceRegion(reader, options.picture, rect);
    times.Stage("decode");
    progress.Stage("straightening and writing");
    try {
      // Bands painted and encoded on every processor.
      WriteBlockOutput(region->View(), r, factors.degToRad, *options.output, options.format,
                       {.jpegQuality = options.quality.value_or(kDefaultJpegQuality),
                        .webpQuality = options.quality.value_or(0),
                        .iccProfile = stored->IccProfile()},
                       options.sampling);
    } catch (const Exception& e) {
      throw Failure{OutputName(*options.output), e.Message()};
    } catch (const std::system_error& e) {  // no thread could be started
      throw Failure{OutputName(*options.output), e.what()};
    }
    times.Stage("write");
  }
  if (options.info) {
    const std::int64_t inside =
        CountInsideSamples(W, H, r.centre.x, r.centre.y, r.N, r.angle, factors.degToRad);
    std::printf("{%s, %s, %s}\n", SamplingMembers(options.sampling).c_str(),
                picture.Members(options.page).c_str(),
                InfoMembers(first, second, r, inside).c_str());
  }
  return 0;
}

int RunSlideInfo(const std::string& path) {
  RotateOptions options;
  options.picture = path;
  const std::unique_ptr<PictureReader> stored = OpenSourcePicture(path, options.limits);
  try {
    std::printf("%s\n", SlideInfoJson(stored->Levels().slide).c_str());
  } catch (const Exception& e) {
    throw Failure{PictureName(options.picture), e.Message()};
  }
  return 0;
}

int Usage(const UsageError& e) {
  std::fprintf(stderr, "swivlet-rotate: %s (%s)\n", e.message.c_str(), "try --help");
  return 2;
}

}  // namespace

int RotateMain(int argc, char** argv) {
  try {
    const RotateOptions options =
        ParseRotateOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::printf("%s\n\n%s", RotateUsage().c_str(), RotateHelp().c_str());
      return 0;
    }
    if (options.version) {
      std::printf("swivlet-rotate %s\n", SWIVLET_VERSION);
      return 0;
    }
    if (options.slideInfo) return RunSlideInfo(*options.slideInfo);
    if (options.edges) return RunBatch(options);
    if (options.boxes) return RunBoxBatch(options);
    return options.box.kind == BoxKind::Edge ? RunSingle(options) : RunSingleBox(options);
  } catch (const UsageError& e) {
    return Usage(e);
  } catch (const Failure& f) {
    std::fprintf(stderr, "swivlet-rotate: %s: %s\n", ShownName(f.subject).c_str(), f.cause.c_str());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "swivlet-rotate: out of memory\n");
  } catch (const std::exception& e) {
    // Whatever else the library throws (std::system_error above all) still
    // ends the run with its one line.
    std::fprintf(stderr, "swivlet-rotate: %s\n", ShownName(e.what()).c_str());
  } catch (...) {
    std::fprintf(stderr, "swivlet-rotate: unexpected failure\n");
  }
  return 1;
}
