/*
 * Opens a picture at the pyramid level a request chooses and translates between level 0's pixels
 * and that level's. OpenSourceLevel first opens the source as given to learn level 0's shown size,
 * then picks a level and reopens the source at its directory if it is not level 0. Without a
 * request there is no choice, so the downsample is 1 and coordinates and output pass unchanged.
 * Library exceptions become ValueFaults that name the picture or the keyword.
 */
#include "source_level.h"

#include <charconv>

#include "faults.h"
#include "geometry/box_size.h"
#include "imaging/exception.h"
#include "imaging/read/oriented_reader.h"

namespace py = pybind11;

namespace {

// to_chars writes the shortest text that reads back as the same double, whatever the locale, so
// 0.5 stays "0.5".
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

// Presses count in level 0's pixels, so at a downsample of 4 a value of 1000 becomes 250.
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

// A caller's scale multiplies the level's: 0.8 on a level scaled by 0.5 gives 0.4, with the
// caller's antialias kept. A box left at its own size takes the level's scale and turns
// antialiasing on; other rules already fix the size.
BoxOutput SourceLevel::Output(const BoxOutput& given) const {
  BoxOutput output = given;
  if (!Resampled()) return output;
  if (output.rule == BoxSizeRule::Own) {
    output.rule = BoxSizeRule::Scale;
    output.scale = choice->scale;
    output.antialias = true;
  } else if (output.rule == BoxSizeRule::Scale) {
    output.scale *= choice->scale;
  }
  return output;
}

void SourceLevel::AddFields(py::dict& record) const {
  if (!choice) return;
  record["level"] = choice->level;
  record["level_size"] = py::make_tuple(levelWidth, levelHeight);
  record["downsample"] = choice->downsample;
  // Both branches are made py::object because the conditional needs one common type.
  record["mpp"] = choice->mpp ? py::object(py::float_(*choice->mpp)) : py::object(py::none());
}

py::dict SlideLevelsOf(py::handle source, const std::string& backend) {
  PictureSource s = ReadPictureSource(source);
  s.backend = ReadBackend(backend);
  const std::unique_ptr<PictureReader> stored = OpenPictureSource(s, PictureLimits{});
  TiffLevels found;
  Naming(s.name, [&] {
    try {
      // Leaving the try block takes the GIL back before the catch builds its fault. The same holds
      // in OpenSourceLevel.
      py::gil_scoped_release release;
      found = stored->Levels();
    } catch (const Exception& e) {
      throw ValueFault{e.Message()};
    }
    // A placeholder result for Naming; the levels leave through the captured variable.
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
  // One known axis is enough for a pair: mppX = 0.25 without mppY gives (0.25, None).
  info["mpp"] = slide.mppX || slide.mppY
                    ? py::object(py::make_tuple(Optional(slide.mppX), Optional(slide.mppY)))
                    : py::object(py::none());
  info["objective_power"] = Optional(slide.objectivePower);
  return info;
}

LevelRequest ReadLevelRequest(std::optional<int> level, std::optional<double> mpp,
                              std::optional<double> magnification) {
  LevelRequest request{level, mpp, magnification};
  // Counts the keywords present, so none at all passes and a second one throws.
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
    // The reader refers to *opened.stored, which may be replaced below, so its scope ends here
    // once the size is taken.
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
  // Level 0 keeps the reader already open. Any other level is opened through its own directory,
  // looked up by the level's index.
  if (opened.choice->level != 0) {
    PictureSource at = source;
    // Drops the first reader before the second opens, so the two are not held at once.
    opened.stored.reset();
    at.directory = levels.directories[opened.choice->level];
    opened.stored = OpenPictureSource(at, limits);
  }
  // A new OrientedReader, since the stored reader may have changed; the level's size thus follows
  // the same orientation rule as level 0's.
  const OrientedReader shown(*opened.stored, applyOrientation);
  opened.levelWidth = shown.Width();
  opened.levelHeight = shown.Height();
  return opened;
}

py::dict PictureLevelOf(py::handle source, int page, const std::string& backend,
                        std::optional<int> level, std::optional<double> mpp,
                        std::optional<double> magnification, const std::string& orientation,
                        std::optional<double> maxMegapixels) {
  const LevelRequest request = ReadLevelRequest(level, mpp, magnification);
  const bool apply = ApplyOrientation(orientation);
  const PictureLimits limits = SourceLimits(maxMegapixels);
  PictureSource s = ReadPictureSource(source);
  s.page = page;
  s.backend = ReadBackend(backend);
  // Opened to learn sizes and the choice; the reader closes when this function returns.
  const SourceLevel opened = OpenSourceLevel(s, limits, request, apply);
  py::dict record;
  record["size"] = py::make_tuple(opened.width0, opened.height0);
  record["scale"] = opened.choice ? opened.choice->scale : 1.0;
  opened.AddFields(record);
  return record;
}
