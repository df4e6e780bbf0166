/*
 * Turns presses or corners into a BoxMap and passes it to a shared step that writes the output and
 * then prints the --info line. RunSingleBox opens the picture itself, while RunScaledEdgeBlock
 * takes one already open, which its caller has first put to ScalesEdgeBlock. Both refuse a bad box
 * or block by throwing Failure before they print the direction or cut anything. The direction line
 * goes out before the cut, so it stays printed even if the write then fails.
 */
#include "single_box.h"

#include <cstdio>
#include <system_error>

#include "block_work.h"
#include "geometry/angle_factors.h"
#include "geometry/block_region.h"
#include "geometry/box_painter.h"
#include "geometry/direction.h"
#include "geometry/press.h"
#include "geometry/rotated_block.h"
#include "geometry/scaled_block.h"
#include "imaging/batch/block_output.h"
#include "imaging/batch/box_output.h"
#include "imaging/exception.h"
#include "info_json.h"
#include "level_picture.h"
#include "progress.h"

namespace {

// The map's output written to -o and the lines --info prints after it:
// `describe` gives the members that tell what was cut, given the samples on
// the picture.
template <typename Describe>
void CutAndDescribe(const RotateOptions& options, const LevelPicture& picture, const BoxMap& map,
                    Progress& progress, Describe describe) {
  const std::unique_ptr<PictureReader>& stored = picture.stored;
  OrientedReader& reader = *picture.reader;
  const int W = reader.Width(), H = reader.Height();
  if (options.output) {
    // The rectangle depends on the interpolation as well as the map, because the filter's taps
    // reach past the sample points. Changing the sampling after this line would leave the decoded
    // region wrong for the paint.
    const PictureRect rect = BoxReadRect(W, H, map, TapReach(options.sampling.interpolation));
    const std::unique_ptr<RegionPicture> region = ReadSourceRegion(reader, options.picture, rect);
    progress.Stage("straightening and writing");
    const std::string shown = *options.output == "-" ? "standard output" : *options.output;
    try {
      WriteBoxOutput(region->View(), map, *options.output, options.format,
                     {.jpegQuality = options.quality.value_or(kDefaultJpegQuality),
                      .webpQuality = options.quality.value_or(0),
                      .iccProfile = stored->IccProfile()},
                     options.sampling);
    } catch (const Exception& e) {
      // Rethrown as Failure so that the message names the output. A std::system_error left to
      // RotateMain would be printed without it.
      throw Failure{shown, e.Message()};
    } catch (const std::system_error& e) {
      throw Failure{shown, e.what()};
    }
  }
  // Runs after the write, so a failed write prints no JSON. Without -o nothing is decoded here,
  // since the count needs only the picture's size and the map.
  if (options.info) {
    std::printf("{%s, %s, %s}\n", SamplingMembers(options.sampling).c_str(),
                picture.Members(options.page).c_str(), describe(CountBoxInside(W, H, map)).c_str());
  }
}

// Takes the presses through picture.Point, as the scaled block does, so both speak of the same
// points on the opened level.
void PrintDirection(const RotateOptions& options, const LevelPicture& picture) {
  const AngleFactors factors = DeriveAngleFactors(SinglePi);
  std::printf("%s\n",
              DirectionText(EdgeDirection(picture.Point(options.X1, options.Y1),
                                          picture.Point(options.X2, options.Y2), factors.radToDeg))
                  .c_str());
}

}  // namespace

int RunSingleBox(const RotateOptions& options) {
  const BoxWarp warp = options.Warp();
  // First judgement, on the numbers as given, so that a hopeless box fails before the picture is
  // opened.
  if (const std::optional<std::string> fault =
          BoxFault(CornersOf(options.box), warp, options.margin, options.Output())) {
    throw Failure{options.output.value_or("box"), *fault};
  }
  Progress progress(0, options.quiet);
  progress.Stage("reading the picture");
  const LevelPicture picture = OpenLevelPicture(options);
  // On a pyramid's level, the corners on level 0 divided by its downsample,
  // and a level between resolutions resampled to the asked one.
  const BoxCorners corners = picture.Corners(CornersOf(options.box));
  const BoxOutput output = picture.Output(options);
  // Judged again because the level may have changed both the corners and the output size. The map
  // below is built from these values, not from those checked first.
  if (const std::optional<std::string> fault = BoxFault(corners, warp, options.margin, output)) {
    throw Failure{options.output.value_or("box"), *fault};
  }
  const BoxMap map = BoxMapOf(corners, warp, options.margin, output);
  if (options.direction) PrintDirection(options, picture);  // of the edge under the box
  // The lambda holds references to corners and map, which is sound because CutAndDescribe calls it
  // before returning.
  CutAndDescribe(options, picture, map, progress, [&](std::int64_t inside) {
    return BoxMembers(corners, map) + ", \"inside\": " + std::to_string(inside);
  });
  return 0;
}

// False for the other size rules too. RunSingle then goes on with its own unscaled block painter.
bool ScalesEdgeBlock(const LevelPicture& picture, const RotateOptions& options) {
  const BoxOutput output = picture.Output(options);
  return options.box.kind == BoxKind::Edge && output.rule == BoxSizeRule::Scale &&
         output.scale != 1;
}

int RunScaledEdgeBlock(const RotateOptions& options, const LevelPicture& picture,
                       Progress& progress) {
  const int H = picture.reader->Height();
  const AngleFactors factors = DeriveAngleFactors(SinglePi);
  const FloatPoint first = picture.Point(options.X1, options.Y1);
  const FloatPoint second = picture.Point(options.X2, options.Y2);
  const bool wantsBlock = options.output || options.info;
  // With --direction alone the rotation stays default-constructed, and the return further down
  // keeps it from reaching the map.
  const Rotation r = wantsBlock ? RotationFromEdge(first, second, factors.radToDeg) : Rotation{};
  const BoxOutput output = picture.Output(options);
  const double scale = output.scale;
  if (wantsBlock) {
    // The unscaled half-size must fit an int even where the scaled block is
    // within the limit.
    std::optional<std::string> fault =
        r.side < (1LL << 30) ? ScaledBlockFault(r.side, scale) : BlockLimitFault(r);
    // The bound is 2^30 = 1,073,741,824. A side of 2,000,000,000 at scale 0.001 would come to only
    // about 2,000 samples, yet it goes to BlockLimitFault, which judges it unscaled.
    if (fault) throw Failure{options.output.value_or("block"), *fault};
  }
  if (options.direction) PrintDirection(options, picture);
  if (!wantsBlock) return 0;
  const BoxMap map = ScaledBlockMap(TurnOf(r.angle, factors.degToRad), r.centre.x, r.centre.y, r.N,
                                    H, scale, output.antialias);
  CutAndDescribe(options, picture, map, progress, [&](std::int64_t inside) {
    // InfoMembers reports the rotation before scaling. The scale and the output size are appended,
    // so a reader can relate the two.
    std::string members = InfoMembers(first, second, r, inside) +
                          ", \"scale\": " + DoubleJson(scale) + ", \"size\": [" +
                          std::to_string(map.OutputWidth()) + ", " +
                          std::to_string(map.OutputHeight()) + "]";
    // The "samples" member is present only when samplesX is above 1, so whoever parses the JSON
    // must accept its absence.
    if (map.samplesX > 1) {
      members += ", \"samples\": [" + std::to_string(map.samplesX) + ", " +
                 std::to_string(map.samplesY) + "]";
    }
    return members;
  });
  return 0;
}
