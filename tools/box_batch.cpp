/*
 * Cuts the boxes of a list out of one picture. The list is parsed in full first; then each line
 * becomes a job and a block at the same index k, and the block pool hands the pixels back by that
 * index, so jobs and blocks must keep equal length and order. A fault found while the jobs are
 * made stays in its job and is reported before the pool starts, and the other boxes go on.
 */
#include "box_batch.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "batch.h"
#include "batch_report.h"
#include "block_work.h"
#include "edge_list.h"
#include "geometry/block_region.h"
#include "imaging/batch/block_batch.h"
#include "imaging/batch/box_output.h"
#include "imaging/shown_name.h"
#include "info_json.h"
#include "level_picture.h"
#include "progress.h"

namespace {

// Filled in by RunBoxBatch before the pool starts; after that only Do writes to it, and only if
// cut is set. The map means nothing while cut is false.
struct BoxJob {
  BoxLine box;
  BoxCorners corners;
  BoxMap map;
  std::string output;  // empty without -o
  std::string error;   // set before the batch for a box that cannot be cut
  bool cut = false;    // the box can be cut (its map holds)
  // Stays empty when Do never gets as far as cutting, and is then printed as null.
  std::optional<std::int64_t> inside;
};

// An explicit warp wins. Otherwise the formats whose corners make a rectangle get the affine map
// and the three four-corner formats the perspective one, in step with DefaultWarp.
BoxWarp ListWarp(const RotateOptions& options) {
  if (options.warp) return *options.warp;
  const BoxListFormat f = *options.boxFormat;
  return f == BoxListFormat::EdgeDepth || f == BoxListFormat::Rect ? BoxWarp::Affine
                                                                   : BoxWarp::Perspective;
}

// Makes the folder an output goes in, if it is not there; the reason it
// cannot, if it cannot.
std::string MakeFolderOf(const std::string& output) {
  const std::filesystem::path folder = std::filesystem::path(output).parent_path();
  // A bare name such as a.png has an empty parent path, so there is no folder to make.
  if (folder.empty()) return {};
  std::error_code error;
  // A folder that is already there is no error, so many boxes may share one.
  std::filesystem::create_directories(folder, error);
  if (error) return ShownName(folder.string()) + ": cannot make the folder: " + error.message();
  return {};
}

// Each box's file and --info line, each failure reported on its own line as
// the box's.
class BoxBatch {
 public:
  // Holds options, jobs and progress by reference, so they must outlive the batch. The report is
  // sized from jobs here, so the vector must not change its length afterwards.
  BoxBatch(const RotateOptions& options, std::vector<BoxJob>& jobs, Progress& progress,
           std::string pictureMembers, std::span<const std::uint8_t> iccProfile)
      : options_(options),
        jobs_(jobs),
        progress_(progress),
        pictureMembers_(std::move(pictureMembers)),
        fileOptions_{.jpegQuality = options.quality.value_or(kDefaultJpegQuality),
                     .webpQuality = options.quality.value_or(0),
                     .iccProfile = iccProfile},
        report_(jobs.size(), ListName(*options.boxes), options.info, progress) {}

  int Run(OrientedReader& reader, RegionPicture& picture, const std::vector<BatchBlock>& blocks) {
    // Boxes that cannot be cut are reported first, in the list's order, so
    // their lines do not depend on which thread reaches them.
    for (std::size_t k = 0; k < jobs_.size(); ++k) {
      if (!jobs_[k].cut) Finish(k);
    }
    AsPictureFailure(options_.picture, [&] {
      RunBlockBatch(reader, picture, blocks, 0, [this](std::size_t k, const BatchPicture& p) {
        // Already finished by the loop above: a second Finish would repeat the failure message and
        // count the job twice in the progress.
        if (!jobs_[k].cut) return;
        Do(jobs_[k], p);
        Finish(k);
      });
    });
    return report_.Status();
  }

 private:
  // Must come after the job's last write: once job k is marked finished, another thread may print
  // its line. For the same reason InfoLine may be called here for later jobs that ended earlier
  // and waited for k.
  void Finish(std::size_t k) {
    report_.Finish(k, jobs_[k].box.line, jobs_[k].error,
                   [this](std::size_t i) { return InfoLine(jobs_[i]); });
    progress_.Done();
  }

  void Do(BoxJob& job, const BatchPicture& picture) {
    // A picture failure is kept as this box's error, so it fails its own line and leaves inside
    // empty.
    if (!picture.failure.empty()) {
      job.error = PictureName(options_.picture) + ": " + picture.failure;
      return;
    }
    BatchBlockOutcome outcome = MakeBatchBox(picture.view, job.map, options_.info, job.output,
                                             options_.format, fileOptions_, options_.sampling);
    job.inside = outcome.inside;
    job.error = std::move(outcome.error);
  }

  // A box that was not cut still gets its line, with box and inside null and the error at the end.
  // Output and category appear only when they are not empty.
  std::string InfoLine(const BoxJob& job) const {
    std::string line = "{\"line\": " + std::to_string(job.box.line);
    if (!job.output.empty()) line += ", \"output\": " + JsonString(job.output);
    if (!job.box.category.empty()) line += ", \"category\": " + JsonString(job.box.category);
    line += ", " + SamplingMembers(options_.sampling) + ", " + pictureMembers_ + ", ";
    line += job.cut ? BoxMembers(job.corners, job.map) : "\"box\": null";
    line += ", \"inside\": " + (job.inside ? std::to_string(*job.inside) : "null");
    if (!job.error.empty()) line += ", \"error\": " + JsonString(job.error);
    return line + "}";
  }

  const RotateOptions& options_;
  std::vector<BoxJob>& jobs_;
  Progress& progress_;
  const std::string pictureMembers_;
  const BlockFileOptions fileOptions_;
  BatchReport report_;
};

}  // namespace

int RunBoxBatch(const RotateOptions& options) {
  const std::string list = ListName(*options.boxes);
  std::vector<BoxLine> lines;
  try {
    // Parsed before the picture is opened, so a faulty list costs no reading.
    lines = ParseBoxList(ReadListText(*options.boxes), *options.boxFormat);
  } catch (const EdgeListError& e) {
    std::string where = list;
    if (e.line > 0) where += ':' + std::to_string(e.line);
    throw UsageError{where + ": " + e.message};
  }

  Progress progress(static_cast<long long>(lines.size()), options.quiet);
  progress.Stage("reading the picture");
  const LevelPicture level = OpenLevelPicture(options);
  const std::unique_ptr<PictureReader>& stored = level.stored;
  OrientedReader& reader = *level.reader;
  const int W = reader.Width(), H = reader.Height();

  KeepBlockBuffersInHeap();
  const BoxWarp warp = ListWarp(options);
  // A level between resolutions resampled to the asked one.
  const BoxOutput output = level.Output(options);
  const int reach = TapReach(options.sampling.interpolation);
  std::vector<BoxJob> jobs(lines.size());
  std::vector<BatchBlock> blocks(lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    BoxJob& job = jobs[k];
    job.box = std::move(lines[k]);
    // Boxes count in level 0's pixels (a YOLO box in fractions of its size).
    job.corners = level.Corners(CornersOf(BoxRequestOf(
        job.box, *options.boxFormat, options.box.convention, level.width0, level.height0)));
    if (options.pattern) {
      // Numbered by place in the list, so a box that fails still uses up its number: with a start
      // of 10 the third box gets 12 whether or not the second was cut.
      job.output =
          options.pattern->Name(options.start + static_cast<long long>(k), job.box.category);
    }
    if (const std::optional<std::string> fault =
            BoxFault(job.corners, warp, options.margin, output)) {
      job.error = *fault;
      // The job keeps cut false and its block stays as constructed, which is why the pool's
      // callback has to test cut.
      continue;
    }
    if (!job.output.empty()) job.error = MakeFolderOf(job.output);
    if (!job.error.empty()) continue;
    job.cut = true;
    job.map = BoxMapOf(job.corners, warp, options.margin, output);
    const PictureRect rect = BoxReadRect(W, H, job.map, reach);
    const bool writes = !job.output.empty();
    // An empty rectangle is marked by -1 in place of its y1. The pixel count is multiplied in 64
    // bits, since an output of 50000 x 50000 has 2500000000 pixels, too many for a 32-bit int.
    blocks[k] =
        BatchBlock{rect.Empty() ? -1 : rect.y1,
                   writes ? std::int64_t{job.map.OutputWidth()} * job.map.OutputHeight() : 0, rect};
  }

  // Optional so that it can be built inside the guard, where running out of memory is reported as
  // the picture's failure, and still be used after it.
  std::optional<RegionPicture> picture;
  AsPictureFailure(options.picture, [&] { picture.emplace(W, H, BatchRect(reader, blocks)); });
  progress.Stage("");
  return BoxBatch(options, jobs, progress, level.Members(options.page), stored->IccProfile())
      .Run(reader, *picture, blocks);
}
