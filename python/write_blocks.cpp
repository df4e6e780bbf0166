/*
 * Cuts many edge blocks or boxes from one picture and writes each to its own file. WriteBlocks
 * checks the arguments and output names, opens the source at the asked level, works out what each
 * block reads, runs the batch on worker threads without the GIL, then builds the result dicts.
 * Jobs, batch entries, outputs and results share the index k throughout. A bad argument throws for
 * the whole call, while a block that cannot be placed or written leaves a message in its own job.
 */
#include "write_blocks.h"

#include <memory>
#include <string>
#include <vector>

#include "block_info.h"
#include "faults.h"
#include "file_path.h"
#include "geometry/block_sampling.h"
#include "geometry/rotated_block.h"
#include "imaging/batch/block_batch.h"
#include "imaging/batch/block_output.h"
#include "imaging/batch/box_output.h"
#include "imaging/exception.h"
#include "imaging/read/region_picture.h"
#include "imaging/write/block_format.h"
#include "outside_fill.h"
#include "picture_array.h"
#include "picture_source.h"
#include "press_edge.h"
#include "quality.h"
#include "source_level.h"
#include "thread_count.h"

namespace py = pybind11;

namespace {

// One output, from its checked name to its result. `placed` is set for edges and `corners` for
// boxes; `map` is also set for an edge block cut at a scale. The batch callback for k writes only
// jobs[k], and the vector keeps its size during the run, so no lock is taken.
struct Job {
  PlacedEdge placed;
  std::optional<BoxMap> map;  // a box that can be cut
  BoxCorners corners;
  std::string output;
  BlockFormat format = BlockFormat::Png;
  // Filled in by the worker:
  std::optional<std::int64_t> inside;
  // Empty means no failure; the result gets an "error" key only when this holds text.
  std::string error;
};

std::vector<std::string> OutputNames(py::handle outputs, std::size_t count) {
  // Python counts str and bytes as sequences too, so they are refused by name: "ab.png" would
  // otherwise be read as six paths of one letter.
  if (PyUnicode_Check(outputs.ptr()) || PyBytes_Check(outputs.ptr()) ||
      !PySequence_Check(outputs.ptr())) {
    throw TypeFault{"outputs must be a sequence of paths, not " +
                    std::string(Py_TYPE(outputs.ptr())->tp_name)};
  }
  const py::sequence sequence = py::reinterpret_borrow<py::sequence>(outputs);
  if (sequence.size() != count) {
    throw ValueFault{"outputs holds " + std::to_string(sequence.size()) + " paths for " +
                     std::to_string(count) + " edges"};
  }
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::string where = "output " + std::to_string(k);
    names.push_back(FilePath(sequence[k], where));
    // The tool's "-" is standard output, which a batch never writes to.
    if (names.back().empty() || names.back() == "-") {
      throw ValueFault{where + " must name a file, not \"" + names.back() + "\""};
    }
  }
  return names;
}

}  // namespace

// Call with the GIL held; it is given up only around the batch run. Returns the list of results,
// the width and height kept in `opened`, and the reader's orientation.
py::tuple WriteBlocks(py::handle source, py::handle edges, py::handle outputs, py::handle threads,
                      std::optional<int> quality, std::optional<double> maxMegapixels, int page,
                      const LevelRequest& level, const std::string& orientation,
                      const std::string& interpolation, py::handle fill, const BoxArgs& args) {
  const bool boxes = args.shape != BoxShape::Edge;
  const bool apply = ApplyOrientation(orientation);
  const BlockSampling sampling{ReadInterpolation(interpolation),
                               ReadOutsideFill(fill, ChannelOrder::Rgb)};
  CheckQuality(quality);
  // Only one of `rows` and `corners` is filled, and the count comes from that one. With no edges
  // the count is 0, and ThreadCount still gives 1.
  const std::vector<Presses> rows = boxes ? std::vector<Presses>() : EdgeRows(edges);
  const std::vector<BoxCorners> corners =
      boxes ? BoxCornerRows(edges, args) : std::vector<BoxCorners>();
  const std::size_t count = boxes ? corners.size() : rows.size();
  const unsigned workers = ThreadCount(threads, count);
  const std::vector<std::string> names = OutputNames(outputs, count);
  std::vector<Job> jobs(count);
  for (std::size_t k = 0; k < count; ++k) {
    jobs[k].output = names[k];
    // BlockFormatOf both tests the name's ending and sets the job's format. All names pass these
    // checks before the source is read, so a bad last name throws before any file is written.
    if (!BlockFormatOf(names[k], jobs[k].format)) {
      throw ValueFault{"output " + std::to_string(k) + ": " + names[k] + ": the name must end in " +
                       BlockEndingsInWords()};
    }
    if (sampling.fill.transparent && jobs[k].format != BlockFormat::Png) {
      throw ValueFault{"output " + std::to_string(k) + ": " + names[k] +
                       ": a transparent fill needs PNG output, the one format with alpha"};
    }
  }
  const PictureLimits limits = SourceLimits(maxMegapixels);
  PictureSource s = ReadPictureSource(source);
  s.page = page;
  const SourceLevel opened = OpenSourceLevel(s, limits, level, apply);
  const std::unique_ptr<PictureReader>& stored = opened.stored;
  // The reader refers to the picture owned by `opened`, which must outlive it. W and H are the
  // reader's own sizes, and the read rectangles below are worked out against them.
  OrientedReader reader(*stored, apply);
  const int W = reader.Width(), H = reader.Height();

  // An edge block on a resampled level is cut through a BoxMap as boxes are, so later steps test
  // `boxes || scaled` to choose the box writer.
  const bool scaled = opened.Resampled() && !boxes;
  // One entry per job, even for a block that fails to be placed: its entry stays as constructed,
  // so the indexes still match.
  std::vector<BatchBlock> batch(count);
  for (std::size_t k = 0; k < count && boxes; ++k) {
    // The converted corners are kept for the result's "box" field; PlaceBox below is given the
    // corners as they were passed in.
    jobs[k].corners = opened.OnLevel(corners[k]);
    try {
      jobs[k].map = opened.PlaceBox(corners[k], args);
    } catch (const ValueFault& fault) {
      jobs[k].error = fault.message;  // fails its own box, as in swivlet-rotate --boxes
      continue;
    }
    const BoxMap& map = *jobs[k].map;
    // The rectangle allows for the reach of the interpolation's taps, so a smooth rule finds the
    // neighbours it needs. If it is empty, -1 takes the place of y1.
    const PictureRect rect = BoxReadRect(W, H, map, TapReach(sampling.interpolation));
    // The width is widened before multiplying: 60000 by 60000 is 3,600,000,000, more than an int
    // holds.
    batch[k] = BatchBlock{rect.Empty() ? -1 : rect.y1,
                          std::int64_t{map.OutputWidth()} * map.OutputHeight(), rect};
  }
  for (std::size_t k = 0; k < count && !boxes; ++k) {
    // The placed edge is stored in the job first and `r` refers to it there, which stays valid
    // because `jobs` is not resized.
    const Rotation& r = (jobs[k].placed = PlaceEdge(opened.OnLevel(rows[k]), H)).rotation;
    if (scaled) {
      // A level between resolutions: the block at its scale, written as a box.
      try {
        jobs[k].map = opened.ScaledEdge(r, H);
      } catch (const ValueFault& fault) {
        jobs[k].error = fault.message;
        continue;
      }
      const BoxMap& map = *jobs[k].map;
      const PictureRect rect = BoxReadRect(W, H, map, TapReach(sampling.interpolation));
      batch[k] = BatchBlock{rect.Empty() ? -1 : rect.y1,
                            std::int64_t{map.OutputWidth()} * map.OutputHeight(), rect};
      continue;
    }
    // Held as words and as encoded rows while written, as the tool counts them.
    if (BlockWithinLimit(r.side)) {
      batch[k] =
          BatchBlockOf(W, H, r, DegToRad(), r.side * r.side, TapReach(sampling.interpolation));
    }
  }

  Naming(s.name, [&] {
    try {
      // Released inside the try block, so the GIL is held again before the catch clause runs or
      // the lambda returns.
      py::gil_scoped_release release;
      // Rows are filled in as they come; no block reads one before it has.
      RegionPicture picture(W, H, BatchRect(reader, batch));
      // The callback runs without the GIL, so it must touch no Python object; it leaves its
      // outcome in jobs[k] for the loop after the batch.
      RunBlockBatch(reader, picture, batch, workers, [&](std::size_t k, const BatchPicture& p) {
        // Placing this block failed and its message is already in the job. Returning first keeps
        // that message and avoids reading an empty map below.
        if ((boxes || scaled) && !jobs[k].map) return;
        if (!p.failure.empty()) {
          jobs[k].error = p.failure;
          return;
        }
        const BlockFileOptions fileOptions{.jpegQuality = quality.value_or(kDefaultJpegQuality),
                                           .webpQuality = quality.value_or(0),
                                           .iccProfile = stored->IccProfile()};
        BatchBlockOutcome outcome =
            boxes || scaled ? MakeBatchBox(p.view, *jobs[k].map, true, jobs[k].output,
                                           jobs[k].format, fileOptions, sampling)
                            : MakeBatchBlock(p.view, jobs[k].placed.rotation, DegToRad(), true,
                                             jobs[k].output, jobs[k].format, fileOptions, sampling);
        jobs[k].inside = outcome.inside;
        jobs[k].error = std::move(outcome.error);
      });
    } catch (const Exception& e) {
      // An Exception that leaves the batch fails the whole call, unlike p.failure and
      // outcome.error, which belong to one block.
      throw ValueFault{e.Message()};
    }
    return 0;
  });

  py::list results(jobs.size());
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    py::dict result;
    // An empty object means a Python error is already set, so it is passed on as it is.
    const py::object output = FsText(jobs[k].output);
    if (!output) throw py::error_already_set();
    result["output"] = output;
    // In the order of the tool's --info line.
    AddPictureFields(result, sampling, reader.Orientation(), opened.width0, opened.height0);
    if (boxes) {
      result["page"] = page;
      opened.AddFields(result);
      // "box" is None for a box that could not be placed, and "inside" is None when the worker
      // recorded no count.
      result["box"] = jobs[k].map ? py::object(BoxFields(jobs[k].corners, *jobs[k].map))
                                  : py::object(py::none());
      result["inside"] = jobs[k].inside ? py::object(py::int_(*jobs[k].inside)) : py::none();
    } else {
      py::dict info = InfoFields(jobs[k].placed, jobs[k].inside, page);
      // "page" goes in before the level's fields to fix its place. The loop below assigns it
      // again, but a Python dict keeps a key's first position.
      result["page"] = info["page"];
      opened.AddFields(result);
      for (const auto& [key, value] : info) result[key] = value;
      // A scaled edge that could not be placed has no map to describe, so its result goes without
      // the scaled fields and carries the error instead.
      if (scaled && jobs[k].map)
        SourceLevel::AddScaledFields(result, *jobs[k].map, opened.choice->scale);
    }
    if (!jobs[k].error.empty()) result["error"] = jobs[k].error;
    results[k] = std::move(result);
  }
  return py::make_tuple(std::move(results), opened.width0, opened.height0, reader.Orientation());
}
