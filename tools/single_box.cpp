#include "single_box.h"

#include <cstdio>
#include <system_error>

#include "block_work.h"
#include "geometry/angle_factors.h"
#include "geometry/block_region.h"
#include "geometry/box_painter.h"
#include "geometry/direction.h"
#include "geometry/press.h"
#include "imaging/batch/box_output.h"
#include "imaging/exception.h"
#include "info_json.h"
#include "level_picture.h"
#include "progress.h"

int RunSingleBox(const RotateOptions& options) {
  const BoxWarp warp = options.Warp();
  if (const std::optional<std::string> fault =
          BoxFault(CornersOf(options.box), warp, options.margin)) {
    throw Failure{options.output.value_or("box"), *fault};
  }
  Progress progress(0, options.quiet);
  progress.Stage("reading the picture");
  const LevelPicture level = OpenLevelPicture(options);
  const std::unique_ptr<PictureReader>& stored = level.stored;
  OrientedReader& reader = *level.reader;
  const int W = reader.Width(), H = reader.Height();
  // On a pyramid's level, the corners on level 0 divided by its downsample.
  const BoxCorners corners = level.Corners(CornersOf(options.box));
  if (const std::optional<std::string> fault = BoxFault(corners, warp, options.margin)) {
    throw Failure{options.output.value_or("box"), *fault};
  }
  const BoxMap map = BoxMapOf(corners, warp, options.margin);
  if (options.direction) {  // of the edge under a --depth box
    const AngleFactors factors = DeriveAngleFactors(SinglePi);
    std::printf("%s\n",
                DirectionText(EdgeDirection(level.Point(options.X1, options.Y1),
                                            level.Point(options.X2, options.Y2), factors.radToDeg))
                    .c_str());
  }
  if (options.output) {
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
      throw Failure{shown, e.Message()};
    } catch (const std::system_error& e) {
      throw Failure{shown, e.what()};
    }
  }
  if (options.info) {
    std::printf("{%s, %s, %s, \"inside\": %lld}\n", SamplingMembers(options.sampling).c_str(),
                level.Members(options.page).c_str(), BoxMembers(corners, map).c_str(),
                static_cast<long long>(CountBoxInside(W, H, map)));
  }
  return 0;
}
