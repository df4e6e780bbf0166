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
#include "progress.h"

int RunSingleBox(const RotateOptions& options) {
  const BoxCorners corners = CornersOf(options.box);
  const BoxWarp warp = options.Warp();
  if (const std::optional<std::string> fault = BoxFault(corners, warp, options.margin)) {
    throw Failure{options.output.value_or("box"), *fault};
  }
  const BoxMap map = BoxMapOf(corners, warp, options.margin);
  Progress progress(0, options.quiet);
  progress.Stage("reading the picture");
  const std::unique_ptr<PictureReader> stored =
      OpenSourcePicture(options.picture, options.limits, options.page, options.backend);
  OrientedReader reader(*stored, !options.ignoreOrientation);
  const int W = reader.Width(), H = reader.Height();
  if (options.direction) {  // of the edge under a --depth box
    const AngleFactors factors = DeriveAngleFactors(SinglePi);
    std::printf("%s\n", DirectionText(EdgeDirection(PointFromPress(options.X1, options.Y1, H),
                                                    PointFromPress(options.X2, options.Y2, H),
                                                    factors.radToDeg))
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
                PictureMembers(reader.Orientation(), W, H, options.page).c_str(),
                BoxMembers(corners, map).c_str(),
                static_cast<long long>(CountBoxInside(W, H, map)));
  }
  return 0;
}
