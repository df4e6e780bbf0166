/*
 * Opens the picture a run decodes and carries coordinates from level 0, in which presses and boxes
 * count, onto the level read. OpenLevelPicture opens the page asked for and, when a level is
 * requested, chooses one and reopens the file at that level's directory. Point, Corners and Output
 * then work from the choice and reader it left, while width0 and height0 keep the size of the
 * first opening.
 */
#include "level_picture.h"

#include <charconv>
#include <cmath>

#include "block_work.h"
#include "geometry/press.h"
#include "info_json.h"

namespace {

std::string Number(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return "null";
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, *value);
  return ec == std::errc() ? std::string(text, end) : "null";
}

}  // namespace

FloatPoint LevelPicture::Point(int X, int Y) const {
  // The height is that of the level read, not height0: the point's y counts up from the bottom
  // edge of the rows that are decoded.
  return PointFromLevelPress(X, Y, Downsample(), reader->Height());
}

BoxCorners LevelPicture::Corners(const BoxCorners& corners) const {
  BoxCorners on = corners;
  for (BoxPoint& p : on) {
    // Corners are measured from the top-left, so dividing is enough: at a downsample of 4, x 1000
    // becomes 250.
    p.x /= Downsample();
    p.y /= Downsample();
  }
  return on;
}

BoxOutput LevelPicture::Output(const RotateOptions& options) const {
  BoxOutput output = options.boxOutput;
  // A level between resolutions needs its own scale on top of the box's. With a choice's scale of
  // 0.8, a box without a size rule gets 0.8 and --scale 0.5 becomes 0.4; an output of given size
  // already fixes its pixels and is left alone.
  if (choice && choice->Resampled()) {
    if (output.rule == BoxSizeRule::Own) {
      output.rule = BoxSizeRule::Scale;
      output.scale = choice->scale;
    } else if (output.rule == BoxSizeRule::Scale) {
      output.scale *= choice->scale;
    }
  }
  // Comes after the rule may have changed to Scale, so a resampled level is antialiased by default
  // even without a size option. An explicit --antialias wins.
  output.antialias = options.antialias.value_or(output.rule != BoxSizeRule::Own);
  return output;
}

void RefuseResampling(const LevelPicture& picture, const RotateOptions& options, const char* run) {
  if (picture.choice && picture.choice->Resampled()) {
    throw UsageError{LevelRequestText(options.level) + ": no level is within 1 % of it, and " +
                     run + " does not resample a level; ask for a level's own resolution"};
  }
}

std::string LevelPicture::Members(int page) const {
  std::string members = PictureMembers(reader->Orientation(), width0, height0, page);
  if (choice) {
    members += ", \"level\": " + std::to_string(choice->level) +
               ", \"downsample\": " + Number(choice->downsample) +
               ", \"mpp\": " + Number(choice->mpp);
  }
  return members;
}

LevelPicture OpenLevelPicture(const RotateOptions& options) {
  LevelPicture picture;
  picture.stored = OpenSourcePicture(options.picture, options.limits, options.page);
  picture.reader = std::make_unique<OrientedReader>(*picture.stored, !options.ignoreOrientation);
  picture.width0 = picture.reader->Width();
  picture.height0 = picture.reader->Height();
  if (!options.level.Given()) return picture;

  TiffLevels levels;
  try {
    levels = picture.stored->Levels();
  } catch (const Exception& e) {
    throw Failure{PictureName(options.picture), e.Message()};
  }
  try {
    picture.choice = ChooseLevel(levels.slide, options.level);
  } catch (const ELevelRequest& e) {
    throw UsageError{LevelRequestText(options.level) + ": " + e.Message()};
  }
  if (picture.choice->level != 0) {
    // The reader was made on the stored picture, so it goes first: the assignment below destroys
    // that picture.
    picture.reader.reset();
    picture.stored = OpenSourcePicture(options.picture, options.limits,
                                       PicturePage(0, levels.directories[picture.choice->level]));
    picture.reader = std::make_unique<OrientedReader>(*picture.stored, !options.ignoreOrientation);
  }
  return picture;
}

std::string SlideInfoJson(const SlideLevels& slide) {
  std::string json = "{\"levels\": [";
  for (std::size_t k = 0; k < slide.levels.size(); ++k) {
    const SlideLevel& l = slide.levels[k];
    json += std::string(k ? ", " : "") + "{\"size\": [" + std::to_string(l.width) + ", " +
            std::to_string(l.height) + "], \"downsample\": " + Number(l.downsample) +
            ", \"tile\": [" + std::to_string(l.tileWidth) + ", " + std::to_string(l.tileHeight) +
            "]}";
  }
  json += "], \"mpp\": ";
  // One known axis is enough for the object; the other is then null inside it.
  json += slide.mppX || slide.mppY
              ? "{\"x\": " + Number(slide.mppX) + ", \"y\": " + Number(slide.mppY) + "}"
              : "null";
  return json + ", \"objective_power\": " + Number(slide.objectivePower) + "}";
}
