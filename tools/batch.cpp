#include "batch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "batch_report.h"
#include "block_work.h"
#include "edge_list.h"
#include "geometry/angle_factors.h"
#include "geometry/block_region.h"
#include "geometry/press.h"
#include "geometry/rotated_block.h"
#include "geometry/scaled_block.h"
#include "imaging/batch/block_batch.h"
#include "imaging/batch/block_output.h"
#include "imaging/batch/box_output.h"
#include "imaging/shown_name.h"
#include "info_json.h"
#include "level_picture.h"
#include "progress.h"
#include "single_box.h"

std::string ListName(const std::string& edges) {
  return edges == "-" ? "standard input" : ShownName(edges);
}

namespace {

// More than any list of edges needs (some ten million lines); a stream that
// goes on past it (a device, say) is not an edge list.
constexpr std::size_t kMaxListBytes = 256u << 20;

}  // namespace

std::string ReadListText(const std::string& edges) {
  const std::string name = edges == "-" ? "standard input" : edges;
  std::FILE* file = edges == "-" ? stdin : std::fopen(edges.c_str(), "rb");
  if (file == nullptr) throw Failure{name, std::string("cannot open: ") + std::strerror(errno)};
  std::string text;
  char chunk[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() <= kMaxListBytes) {
    text.append(chunk, got);
  }
  const int error = std::ferror(file) ? errno : 0;
  if (file != stdin) std::fclose(file);
  if (error != 0) throw Failure{name, std::string("cannot read: ") + std::strerror(error)};
  if (text.size() > kMaxListBytes) {
    throw Failure{name, "edge list over " + std::to_string(kMaxListBytes >> 20) + " MiB"};
  }
  return text;
}

namespace {

struct Job {
  Edge edge;
  FloatPoint first, second;
  Rotation rotation;
  std::optional<BoxMap> scaled;  // the block's map at --scale
  double scale = 1;              // --scale's, times a level's between resolutions
  std::string output;            // empty without -o
  // Filled in by the worker:
  std::optional<std::int64_t> inside;
  std::string error;
};

// What the tool makes of each block: its file and its --info line, each
// failure reported on its own line as the edge's. The picture is read and the
// blocks scheduled by the shared engine (imaging/batch/block_batch.h).
class Batch {
 public:
  Batch(const RotateOptions& options, std::vector<Job> jobs, RegionPicture& picture, float degToRad,
        Progress& progress, std::string pictureMembers, std::span<const std::uint8_t> iccProfile)
      : options_(options),
        jobs_(std::move(jobs)),
        picture_(picture),
        degToRad_(degToRad),
        progress_(progress),
        pictureMembers_(std::move(pictureMembers)),
        fileOptions_{.jpegQuality = options.quality.value_or(kDefaultJpegQuality),
                     .webpQuality = options.quality.value_or(0),
                     .iccProfile = iccProfile},
        report_(jobs_.size(), ListName(*options.edges), options.info, progress) {}

  // A picture that fails part way ends the batch after the blocks under way.
  int Run(OrientedReader& reader, const std::vector<BatchBlock>& blocks) {
    // Blocks that failed before any work (a scaled block over the limit) are
    // reported first, in the list's order, whichever thread would reach them.
    std::vector<bool> failedBefore(jobs_.size());
    for (std::size_t k = 0; k < jobs_.size(); ++k) {
      failedBefore[k] = !jobs_[k].error.empty();
      if (failedBefore[k]) Finish(k);
    }
    AsPictureFailure(options_.picture, [&] {
      RunBlockBatch(reader, picture_, blocks, 0,
                    [this, &failedBefore](std::size_t k, const BatchPicture& p) {
                      if (failedBefore[k]) return;
                      Do(jobs_[k], p);
                      Finish(k);
                    });
    });
    return report_.Status();
  }

 private:
  void Finish(std::size_t k) {
    report_.Finish(k, jobs_[k].edge.line, jobs_[k].error,
                   [this](std::size_t i) { return InfoLine(jobs_[i]); });
    progress_.Done();
  }

  void Do(Job& job, const BatchPicture& picture) {
    if (!picture.failure.empty()) {
      job.error = PictureName(options_.picture) + ": " + picture.failure;
      return;
    }
    BatchBlockOutcome outcome =
        job.scaled ? MakeBatchBox(picture.view, *job.scaled, options_.info, job.output,
                                  options_.format, fileOptions_, options_.sampling)
                   : MakeBatchBlock(picture.view, job.rotation, degToRad_, options_.info,
                                    job.output, options_.format, fileOptions_, options_.sampling);
    job.inside = outcome.inside;
    job.error = std::move(outcome.error);
  }

  std::string InfoLine(const Job& job) const {
    std::string line = "{\"line\": " + std::to_string(job.edge.line);
    if (!job.output.empty()) line += ", \"output\": " + JsonString(job.output);
    line += ", " + SamplingMembers(options_.sampling) + ", " + pictureMembers_;
    line += ", " + InfoMembers(job.first, job.second, job.rotation, job.inside);
    if (job.scaled) line += ", " + ScaledBlockMembers(job.scale, *job.scaled);
    if (!job.error.empty()) line += ", \"error\": " + JsonString(job.error);
    return line + "}";
  }

  const RotateOptions& options_;
  std::vector<Job> jobs_;
  RegionPicture& picture_;
  const float degToRad_;
  Progress& progress_;
  const std::string pictureMembers_;  // the same on every --info line
  const BlockFileOptions fileOptions_;
  BatchReport report_;
};

}  // namespace

int RunBatch(const RotateOptions& options) {
  const std::string list = ListName(*options.edges);
  std::vector<Edge> edges;
  try {
    edges = ParseEdgeList(ReadListText(*options.edges));
  } catch (const EdgeListError& e) {
    std::string where = list;
    if (e.line > 0) where += ':' + std::to_string(e.line);
    throw UsageError{where + ": " + e.message};
  }

  Progress progress(static_cast<long long>(edges.size()), options.quiet);
  progress.Stage("reading the picture");
  const LevelPicture level = OpenLevelPicture(options);
  // --scale, times a level's scale when it is read between resolutions.
  const BoxOutput output = level.Output(options);
  const std::unique_ptr<PictureReader>& stored = level.stored;
  OrientedReader& reader = *level.reader;
  const int W = reader.Width(), H = reader.Height();

  const AngleFactors factors = DeriveAngleFactors(SinglePi);
  std::vector<Job> jobs;
  jobs.reserve(edges.size());
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const Edge& e = edges[k];
    Job job;
    job.edge = e;
    job.first = level.Point(e.X1, e.Y1);
    job.second = level.Point(e.X2, e.Y2);
    job.rotation = RotationFromEdge(job.first, job.second, factors.radToDeg);
    if (ScalesEdgeBlock(level, options)) {
      const Rotation& r = job.rotation;
      const double scale = job.scale = output.scale;
      std::optional<std::string> fault =
          r.side < (1LL << 30) ? ScaledBlockFault(r.side, scale) : BlockLimitFault(r);
      if (fault) {
        job.error = std::move(*fault);
      } else {
        job.scaled = ScaledBlockMap(TurnOf(r.angle, factors.degToRad), r.centre.x, r.centre.y, r.N,
                                    H, scale, output.antialias);
      }
    }
    if (options.pattern)
      job.output = options.pattern->Name(options.start + static_cast<long long>(k));
    jobs.push_back(std::move(job));
  }
  KeepBlockBuffersInHeap();

  std::vector<BatchBlock> blocks;
  blocks.reserve(jobs.size());
  for (const Job& job : jobs) {
    // Held as words and as encoded rows only when written.
    if (job.scaled) {
      const BoxMap& map = *job.scaled;
      const PictureRect rect = BoxReadRect(W, H, map, TapReach(options.sampling.interpolation));
      blocks.push_back(
          {rect.Empty() ? -1 : rect.y1,
           job.output.empty() ? 0 : std::int64_t{map.OutputWidth()} * map.OutputHeight(), rect});
      continue;
    }
    const bool writes =
        !job.output.empty() && BlockWithinLimit(job.rotation.side) && job.error.empty();
    blocks.push_back(BatchBlockOf(W, H, job.rotation, factors.degToRad,
                                  writes ? job.rotation.side * job.rotation.side : 0,
                                  TapReach(options.sampling.interpolation)));
  }

  // Rows are filled in as they come; no block reads one before it has.
  std::optional<RegionPicture> picture;
  AsPictureFailure(options.picture, [&] { picture.emplace(W, H, BatchRect(reader, blocks)); });
  progress.Stage("");
  return Batch(options, std::move(jobs), *picture, factors.degToRad, progress,
               level.Members(options.page), stored->IccProfile())
      .Run(reader, blocks);
}
