#include "straighten.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "faults.h"
#include "geometry/rotated_block.h"
#include "geometry/thread_start.h"
#include "imaging/batch/block_output.h"
#include "picture_array.h"
#include "press_edge.h"
#include "strided_smooth.h"
#include "thread_count.h"

namespace py = pybind11;

namespace {

// A block to paint: where it lies and where it goes.
struct PaintJob {
  BlockPlace place;
  void* out = nullptr;
};

// The edge placed on the picture, judged against the block limit.
BlockPlace PlaceOnPicture(const Presses& presses, const StridedPicture& picture) {
  const Rotation r = PlaceEdge(presses, picture.height).rotation;
  if (const std::optional<std::string> fault = BlockLimitFault(r)) throw ValueFault{*fault};
  return BlockPlace{TurnOf(r.angle, DegToRad()), r.centre.x, r.centre.y, r.N};
}

// The order the blocks are painted in: band by band of kBandRows picture rows
// and along each band, so that blocks that overlap, or lie close, are painted
// while the lines they share are still in the processor's last cache. The
// blocks are the same in any order.
constexpr float kBandRows = 256.0f;

std::vector<std::size_t> PaintingOrder(const std::vector<PaintJob>& jobs) {
  // An integer key, so that non-finite centres (at the end) keep the sort's
  // ordering strict.
  const auto key = [](float v, float unit) -> long long {
    if (!(std::abs(v) < 1e15f)) return std::numeric_limits<long long>::max();
    return static_cast<long long>(std::floor(v / unit));
  };
  std::vector<std::pair<std::pair<long long, long long>, std::size_t>> keyed;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    const BlockPlace& p = jobs[k].place;
    keyed.push_back({{key(p.centreY, kBandRows), key(p.centreX, 1.0f)}, k});
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::size_t> order;
  for (const auto& [_, k] : keyed) order.push_back(k);
  return order;
}

// How the blocks of one call are sampled and filled.
struct Sampling {
  Interpolation rule = Interpolation::Nearest;
  bool addAlpha = false;
  FillSamples fill{};
};

Sampling ReadSampling(const PictureArray& array, py::handle fill, const std::string& channelOrder,
                      const std::string& interpolation) {
  const ChannelOrder order = ReadChannelOrder(channelOrder);
  return {ReadInterpolation(interpolation), AddsAlpha(array, fill), ReadFill(fill, array, order)};
}

void Paint(const StridedPicture& picture, const PaintJob& job, const Sampling& sampling) {
  // Nearest blocks of the picture's own channels keep their vector paths.
  if (sampling.rule == Interpolation::Nearest && !sampling.addAlpha) {
    PaintStridedBlock(picture, job.place, sampling.fill.data(), 0, 2 * job.place.N, job.out);
  } else {
    PaintStridedSmooth(picture, job.place, sampling.rule, sampling.addAlpha, sampling.fill.data(),
                       0, 2 * job.place.N, job.out);
  }
}

}  // namespace

py::array Straighten(py::handle picture, py::handle edge, py::handle fill,
                     const std::string& channelOrder, const std::string& interpolation) {
  const PictureArray array = ReadPictureArray(picture);
  const Sampling samples = ReadSampling(array, fill, channelOrder, interpolation);
  const BlockPlace place = PlaceOnPicture(EdgePresses(edge), array.strided);
  py::array block = NewBlock(array, 2 * place.N + 1, samples.addAlpha);
  const PaintJob job{place, block.mutable_data()};
  {
    py::gil_scoped_release release;
    Paint(array.strided, job, samples);
  }
  return block;
}

py::list StraightenMany(py::handle picture, py::handle edges, py::handle fill, py::handle threads,
                        const std::string& channelOrder, const std::string& interpolation) {
  const PictureArray array = ReadPictureArray(picture);
  const Sampling samples = ReadSampling(array, fill, channelOrder, interpolation);
  const std::vector<Presses> rows = EdgeRows(edges);
  const unsigned workers = ThreadCount(threads, rows.size());
  // Every edge is judged and every block made before any is painted, so a
  // fault names its edge and nothing is left half done.
  py::list blocks(rows.size());
  std::vector<PaintJob> jobs(rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    jobs[k].place =
        Naming("edge " + std::to_string(k), [&] { return PlaceOnPicture(rows[k], array.strided); });
    py::array block = NewBlock(array, 2 * jobs[k].place.N + 1, samples.addAlpha);
    jobs[k].out = block.mutable_data();
    blocks[k] = std::move(block);
  }
  {
    py::gil_scoped_release release;
    const std::vector<std::size_t> order = PaintingOrder(jobs);
    ForEachOnThreads(jobs.size(), workers,
                     [&](std::size_t k) { Paint(array.strided, jobs[order[k]], samples); });
  }
  return blocks;
}

void ForEachOnThreads(std::size_t count, unsigned workers,
                      const std::function<void(std::size_t)>& paint) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t k = next++; k < count; k = next++) paint(k);
  };
  std::vector<std::thread> pool;
  const std::size_t threads = std::min<std::size_t>(workers, count);
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      pool.push_back(StartThread(work));
    } catch (const std::system_error&) {
      break;  // fewer helpers: this thread makes the rest
    }
  }
  work();
  for (std::thread& t : pool) t.join();
}
