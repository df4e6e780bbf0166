#include "source_level.h"

#include <charconv>

#include "faults.h"
#include "geometry/box_size.h"
#include "geometry/rotated_block.h"
#include "geometry/scaled_block.h"
#include "imaging/batch/block_output.h"
#include "imaging/exception.h"
#include "imaging/read/oriented_reader.h"

namespace py = pybind11;

namespace {

std::string Number(double value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : "?";
}

// The request as the keyword the caller gave: "mpp=0.5".
std::string KeywordText(const LevelRequest& request) {
  if (request.level) return "level=" + std::to_string(*request.level);
  if (request.mpp) return "mpp=" + Number(*request.mpp);
  return "magnification=" + Number(request.magnification.value_or(0));
}

}  // namespace

Presses SourceLevel::OnLevel(const Presses& presses) const {
  Presses on = presses;
  for (double& p : on) p /= Downsample();
  return on;
}

BoxCorners SourceLevel::OnLevel(const BoxCorners& corners) const {
  BoxCorners on = corners;
  for (BoxPoint& p : on) {
    p.x /= Downsample();
    p.y /= Downsample();
  }
  return on;
}

BoxMap SourceLevel::PlaceBox(const BoxCorners& corners, const BoxArgs& args) const {
  if (!Resampled()) return ::PlaceBox(OnLevel(corners), args);
  BoxOutput output;
  output.rule = BoxSizeRule::Scale;
  output.scale = choice->scale;
  output.antialias = true;
  const BoxCorners on = OnLevel(corners);
  if (const std::optional<std::string> fault = BoxFault(on, args.warp, args.margin, output)) {
    throw ValueFault{*fault};
  }
  return BoxMapOf(on, args.warp, args.margin, output);
}

std::optional<BoxMap> SourceLevel::ScaledEdge(const Rotation& r, int H) const {
  if (!Resampled()) return std::nullopt;
  // The unscaled half-size must fit an int even where the scaled block is
  // within the limit.
  const std::optional<std::string> fault =
      r.side < (1LL << 30) ? ScaledBlockFault(r.side, choice->scale) : BlockLimitFault(r);
  if (fault) throw ValueFault{*fault};
  return ScaledBlockMap(TurnOf(r.angle, DegToRad()), r.centre.x, r.centre.y, r.N, H, choice->scale,
                        true);
}

void SourceLevel::AddScaledFields(py::dict& record, const BoxMap& map, double scale) {
  record["scale"] = scale;
  record["size"] = py::make_tuple(map.OutputWidth(), map.OutputHeight());
  if (map.samplesX > 1) record["samples"] = py::make_tuple(map.samplesX, map.samplesY);
}

void SourceLevel::AddFields(py::dict& record) const {
  if (!choice) return;
  record["level"] = choice->level;
  record["downsample"] = choice->downsample;
  record["mpp"] = choice->mpp ? py::object(py::float_(*choice->mpp)) : py::object(py::none());
}

py::dict SlideLevelsOf(py::handle source) {
  const PictureSource s = ReadPictureSource(source);
  const std::unique_ptr<PictureReader> stored = OpenPictureSource(s, PictureLimits{});
  TiffLevels found;
  Naming(s.name, [&] {
    try {
      py::gil_scoped_release release;
      found = stored->Levels();
    } catch (const Exception& e) {
      throw ValueFault{e.Message()};
    }
    return 0;
  });
  const SlideLevels& slide = found.slide;
  py::list levels;
  for (const SlideLevel& l : slide.levels) {
    py::dict level;
    level["size"] = py::make_tuple(l.width, l.height);
    level["downsample"] = l.downsample;
    level["tile"] = py::make_tuple(l.tileWidth, l.tileHeight);
    levels.append(std::move(level));
  }
  const auto Optional = [](std::optional<double> v) {
    return v ? py::object(py::float_(*v)) : py::object(py::none());
  };
  py::dict info;
  info["levels"] = levels;
  info["mpp"] = slide.mppX || slide.mppY
                    ? py::object(py::make_tuple(Optional(slide.mppX), Optional(slide.mppY)))
                    : py::object(py::none());
  info["objective_power"] = Optional(slide.objectivePower);
  return info;
}

LevelRequest ReadLevelRequest(std::optional<int> level, std::optional<double> mpp,
                              std::optional<double> magnification) {
  LevelRequest request{level, mpp, magnification};
  if ((level ? 1 : 0) + (mpp ? 1 : 0) + (magnification ? 1 : 0) > 1) {
    throw ValueFault{"level=, mpp= and magnification=: give one"};
  }
  return request;
}

SourceLevel OpenSourceLevel(const PictureSource& source, const PictureLimits& limits,
                            const LevelRequest& request, bool applyOrientation) {
  if (request.Given() && source.page != 0) {
    throw ValueFault{"page= and " + KeywordText(request) +
                     ": a pyramid's levels are its own pages; give one"};
  }
  SourceLevel opened;
  opened.stored = OpenPictureSource(source, limits);
  {
    const OrientedReader shown(*opened.stored, applyOrientation);
    opened.width0 = shown.Width();
    opened.height0 = shown.Height();
  }
  if (!request.Given()) return opened;
  TiffLevels levels;
  Naming(source.name, [&] {
    try {
      py::gil_scoped_release release;
      levels = opened.stored->Levels();
    } catch (const Exception& e) {
      throw ValueFault{e.Message()};
    }
    return 0;
  });
  try {
    opened.choice = ChooseLevel(levels.slide, request);
  } catch (const ELevelRequest& e) {
    throw ValueFault{KeywordText(request) + ": " + e.Message()};
  }
  if (opened.choice->level != 0) {
    PictureSource at = source;
    opened.stored.reset();
    at.directory = levels.directories[opened.choice->level];
    opened.stored = OpenPictureSource(at, limits);
  }
  return opened;
}
