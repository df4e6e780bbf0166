#include "batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <new>
#include <thread>
#include <vector>

#include <malloc.h>

#include "block_work.h"
#include "edge_list.h"
#include "geometry/angle_factors.h"
#include "geometry/block_region.h"
#include "geometry/press.h"
#include "geometry/rotated_block.h"
#include "geometry/thread_start.h"
#include "imaging/exception.h"
#include "info_json.h"
#include "progress.h"
#include "shown_name.h"

namespace {

std::string ListName(const std::string& edges) {
  return edges == "-" ? "standard input" : ShownName(edges);
}

// More than any list of edges needs (some ten million lines); a stream that
// goes on past it (a device, say) is not an edge list.
constexpr std::size_t kMaxListBytes = 256u << 20;

std::string ReadEdgeText(const std::string& edges) {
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

struct Job {
  Edge edge;
  FloatPoint first, second;
  Rotation rotation;
  std::string output;  // empty without -o
  int lastRow = 0;     // the last picture row its block can read
  // Filled in by the worker:
  std::optional<std::int64_t> inside;
  std::string error;
  bool finished = false;
};

// Samples of blocks held at once. Each block is held as words and again as
// encoded rows; this keeps a pool of many workers within a few gigabytes. A
// block larger than the whole budget runs alone.
class SampleBudget {
 public:
  void Take(std::int64_t samples) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return held_ == 0 || held_ + samples <= kLimit; });
    held_ += samples;
  }
  void Give(std::int64_t samples) {
    {
      std::lock_guard lock(mutex_);
      held_ -= samples;
    }
    freed_.notify_all();
  }

 private:
  static constexpr std::int64_t kLimit = 2 * kMaxBlockSamples;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::int64_t held_ = 0;
};

class Batch {
 public:
  Batch(const RotateOptions& options, std::vector<Job> jobs, RegionPicture& picture, float degToRad,
        Progress& progress)
      : options_(options),
        list_(ListName(*options.edges)),
        jobs_(std::move(jobs)),
        picture_(picture),
        degToRad_(degToRad),
        progress_(progress) {}

  // Reads the picture a band of rows at a time on this thread while the pool
  // makes the blocks whose rows have all come, lowest last row first; once
  // the picture is read, this thread joins the pool. A picture that fails
  // part way ends the batch after the blocks under way.
  int Run(PictureReader& reader) {
    order_.resize(jobs_.size());
    for (std::size_t k = 0; k < order_.size(); ++k) order_[k] = k;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return jobs_[a].lastRow < jobs_[b].lastRow; });

    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = std::min<std::size_t>(processors, jobs_.size());
    std::vector<std::thread> pool;
    for (unsigned k = 1; k < workers; ++k) {
      try {
        pool.push_back(StartThread([this] { Work(); }));
      } catch (const std::system_error&) {
        break;  // fewer workers: this thread joins them once the picture is read
      }
    }
    std::optional<Failure> failure;
    try {
      ReadPicture(reader);
    } catch (const Failure& f) {
      failure = f;
      NoMoreRows(true);
    }
    if (!failure) Work();
    for (std::thread& t : pool) t.join();
    if (failure) throw *failure;
    return failed_ ? 1 : 0;
  }

 private:
  void ReadPicture(PictureReader& reader) {
    constexpr int kBand = 32;
    // Nothing after the last row any block reads is read, as single runs do.
    const int height = order_.empty() ? 0 : jobs_[order_.back()].lastRow + 1;
    for (int row = 0; row < height; row += kBand) {
      const int count = std::min(kBand, height - row);
      ReadSourceRows(reader, options_.picture, picture_.Row(row), count);
      {
        std::lock_guard lock(rowsMutex_);
        rowsRead_ = row + count;
      }
      rowsCame_.notify_all();
    }
    if (height == picture_.Height()) FinishSource(reader, options_.picture);
    NoMoreRows(false);
  }

  void NoMoreRows(bool failed) {
    {
      std::lock_guard lock(rowsMutex_);
      readFailed_ = failed;
      readDone_ = true;
    }
    rowsCame_.notify_all();
  }

  // Whether the rows up to `lastRow` are in; false if they never will be.
  bool WaitForRows(int lastRow) {
    std::unique_lock lock(rowsMutex_);
    rowsCame_.wait(lock, [&] { return rowsRead_ > lastRow || readDone_; });
    return !readFailed_;
  }

  void Work() {
    for (std::size_t k = next_++; k < order_.size(); k = next_++) {
      Job& job = jobs_[order_[k]];
      if (!WaitForRows(job.lastRow)) return;
      Do(job);
      Finish(order_[k]);
      progress_.Done();
    }
  }

  void Do(Job& job) {
    const Rotation& r = job.rotation;
    if (const std::optional<std::string> fault = BlockLimitFault(r)) {
      job.error = *fault;
      return;
    }
    if (options_.info) {
      job.inside = CountInsideSamples(picture_.Width(), picture_.Height(), r.centre.x, r.centre.y,
                                      r.N, r.angle, degToRad_);
    }
    if (job.output.empty()) return;
    const std::int64_t samples = r.side * r.side;  // within the limit
    budget_.Take(samples);
    try {
      // One thread a block: the pool keeps every processor busy.
      WriteBlockOutput(picture_.View(), r, degToRad_, job.output, options_.format,
                       {.jpegQuality = options_.quality.value_or(kDefaultJpegQuality), .threads = 1});
    } catch (const Exception& e) {
      job.error = ShownName(job.output) + ": " + e.Message();
    } catch (const std::bad_alloc&) {
      job.error = ShownName(job.output) + ": out of memory";
    }
    budget_.Give(samples);
  }

  // Reports a failure at once; prints --info lines in the list's order, each
  // as soon as every edge before it is done.
  void Finish(std::size_t k) {
    std::lock_guard lock(mutex_);
    Job& done = jobs_[k];
    done.finished = true;
    if (!done.error.empty()) {
      failed_ = true;
      progress_.Say("swivlet-rotate: " + list_ + ":" + std::to_string(done.edge.line) + ": " +
                    done.error);
    }
    if (!options_.info) return;
    for (; printed_ < jobs_.size() && jobs_[printed_].finished; ++printed_) {
      const Job& job = jobs_[printed_];
      std::string line = "{\"line\": " + std::to_string(job.edge.line);
      if (!job.output.empty()) line += ", \"output\": " + JsonString(job.output);
      line += ", " + InfoMembers(job.first, job.second, job.rotation, job.inside);
      if (!job.error.empty()) line += ", \"error\": " + JsonString(job.error);
      std::printf("%s}\n", line.c_str());
    }
    std::fflush(stdout);
  }

  const RotateOptions& options_;
  const std::string list_;
  std::vector<Job> jobs_;
  RegionPicture& picture_;
  const float degToRad_;
  Progress& progress_;
  SampleBudget budget_;
  std::vector<std::size_t> order_;  // jobs by their last row
  std::atomic<std::size_t> next_{0};
  std::mutex rowsMutex_;
  std::condition_variable rowsCame_;
  int rowsRead_ = 0;
  bool readDone_ = false;
  bool readFailed_ = false;
  std::mutex mutex_;
  std::size_t printed_ = 0;
  bool failed_ = false;
};

}  // namespace

int RunBatch(const RotateOptions& options) {
  const std::string list = ListName(*options.edges);
  std::vector<Edge> edges;
  try {
    edges = ParseEdgeList(ReadEdgeText(*options.edges));
  } catch (const EdgeListError& e) {
    std::string where = list;
    if (e.line > 0) where += ':' + std::to_string(e.line);
    throw UsageError{where + ": " + e.message};
  }

  Progress progress(static_cast<long long>(edges.size()), options.quiet);
  progress.Stage("reading the picture");
  const std::unique_ptr<PictureReader> reader = OpenSourcePicture(options.picture);
  const int W = reader->Width(), H = reader->Height();

  const AngleFactors factors = DeriveAngleFactors(SinglePi);
  std::vector<Job> jobs;
  jobs.reserve(edges.size());
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const Edge& e = edges[k];
    Job job;
    job.edge = e;
    job.first = PointFromPress(e.X1, e.Y1, H);
    job.second = PointFromPress(e.X2, e.Y2, H);
    job.rotation = RotationFromEdge(job.first, job.second, factors.radToDeg);
    const Rotation& r = job.rotation;
    // Within the limit, the rows its samples read; beyond it, none.
    if (BlockWithinLimit(r.side)) {
      const PictureRect rect =
          BlockReadRect(W, H, r.centre.x, r.centre.y, r.N, r.angle, factors.degToRad);
      job.lastRow = rect.Empty() ? -1 : rect.y1;
    } else {
      job.lastRow = -1;
    }
    if (options.pattern) job.output = options.pattern->Name(options.start + static_cast<long long>(k));
    jobs.push_back(std::move(job));
  }
  // Each block's buffers (its bands, the encoder's state) are a few hundred
  // kilobytes, past the size from which the C library maps fresh pages for
  // every allocation and returns them at once: a thousand blocks meant a
  // thousand rounds of page faults and kernel zeroing. Kept in the heap and
  // reused instead; the picture itself is mapped apart (RegionPicture).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);

  // Rows are filled in as they come; no block reads one before it has.
  std::optional<RegionPicture> picture;
  try {
    picture.emplace(W, H, PictureRect{0, 0, W - 1, H - 1});
  } catch (const std::bad_alloc&) {
    throw Failure{PictureName(options.picture), "out of memory"};
  }
  progress.Stage("");
  return Batch(options, std::move(jobs), *picture, factors.degToRad, progress).Run(*reader);
}
