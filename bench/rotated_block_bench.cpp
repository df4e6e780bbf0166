// Time per sample of the straightened block, beside OpenCV's nearest-neighbour
// warpAffine on the same affine map and output size, and beside merely filling
// the block with one colour (the memory-traffic floor); the bilinear and
// bicubic blocks beside warpAffine's INTER_LINEAR and INTER_CUBIC. After the
// benchmarks it prints one summary line per size and rule, the share of each
// block that falls on the picture, and per rule how a sample's cost grows
// from N = 340 to the large blocks, computed from this run's own results.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "geometry/angle_factors.h"
#include "geometry/block_band.h"
#include "geometry/raster_surface.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"

#ifdef SWIVLET_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const AngleFactors kFactors = DeriveAngleFactors(SinglePi);

// An edge at a general angle, placed so that part of the block falls off the
// picture, as in real use.
struct Scene {
  int W, H;
  FloatPoint first, second;
};

const std::vector<Scene>& Scenes() {
  static const std::vector<Scene> scenes = {
      {199, 278, {190, 265}, {169, 246}},        // N = 28: dx 21, dy 19
      {199, 278, {150, 240}, {70, 179}},         // N = 100: dx 80, dy 61
      {199, 278, {195, 280}, {5, -2}},           // N = 340: dx 190, dy 282
      {4096, 4096, {3900, 3000}, {2300, 1800}},  // N = 2000: dx 1600, dy 1200
      {8192, 8192, {7800, 6000}, {4600, 3600}},  // N = 4000: the one above, twice as large
  };
  return scenes;
}

int BlockN(const Scene& scene) {
  return RotationFromEdge(scene.first, scene.second, kFactors.radToDeg).N;
}

// The block sizes against which the large ones are compared, and the threaded one.
constexpr int kMiddleN = 340;
constexpr int kThreadedN = 2000;

RasterPicture NoisePicture(int W, int H) {
  RasterSurface bitmap(W, H);
  std::mt19937 random(7);
  for (Colour& pixel : bitmap.Pixels()) pixel = random() & 0x00FFFFFF;
  return RasterPicture(std::move(bitmap));
}

// One scene's picture, block and output, built once and shared by its benchmarks.
struct Setup {
  explicit Setup(const Scene& scene)
      : picture(NoisePicture(scene.W, scene.H)),
        rotation(RotationFromEdge(scene.first, scene.second, kFactors.radToDeg)),
        side(2 * rotation.N + 1),
        output(side, side, 0) {}
  double Samples() const { return double(side) * side; }

  RasterPicture picture;
  Rotation rotation;
  int side;
  RasterSurface output;
};

Setup& SetupFor(int N) {
  static std::map<int, Setup> setups;
  for (const Scene& scene : Scenes()) {
    if (BlockN(scene) == N) return setups.try_emplace(N, scene).first->second;
  }
  std::abort();
}

void Finish(benchmark::State& state, const Setup& setup) {
  state.counters["ns_per_sample"] =
      benchmark::Counter(setup.Samples() * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void Ours(benchmark::State& state, int N, int threads) {
  Setup& setup = SetupFor(N);
  const Rotation& r = setup.rotation;
  const BlockOptions options{threads, BlockPath::Automatic};
  for (auto _ : state) {
    DrawRotatedBlock(setup.output, setup.picture, r.centre.x, r.centre.y, r.N, r.angle,
                     kFactors.degToRad, options);
    benchmark::DoNotOptimize(setup.output.Pixels().data());
    benchmark::ClobberMemory();
  }
  Finish(state, setup);
}

// The smooth rules, which only the band painter offers, on one thread into the
// same output.
void OursSmooth(benchmark::State& state, int N, Interpolation rule) {
  Setup& setup = SetupFor(N);
  const Rotation& r = setup.rotation;
  const BlockBandPainter painter(setup.picture.Bitmap().View(), r.centre.x, r.centre.y, r.N,
                                 r.angle, kFactors.degToRad, BlockPath::Automatic,
                                 BlockSampling{rule, OutsideFill{}});
  for (auto _ : state) {
    painter.Paint(0, setup.side - 1, setup.output.Pixels().data(), setup.side);
    benchmark::DoNotOptimize(setup.output.Pixels().data());
    benchmark::ClobberMemory();
  }
  Finish(state, setup);
}

void Fill(benchmark::State& state, int N) {
  Setup& setup = SetupFor(N);
  Colour* pixels = setup.output.Pixels().data();
  for (auto _ : state) {
    for (int row = 0; row < setup.side; ++row) {
      std::fill_n(pixels + std::ptrdiff_t(row) * setup.side, setup.side, OutsideColour);
    }
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
  }
  Finish(state, setup);
}

#ifdef SWIVLET_WITH_OPENCV
// The block's map as OpenCV takes it with WARP_INVERSE_MAP: output (x, y) reads
// the picture at column c x + s y + (cx - N c - N s) and top-down row
// -s x + c y + (H - cy + N s - N c). OpenCV rounds to the nearest pixel where
// the block truncates, hence the half-pixel shift.
// OpenCV's linear and cubic rules put pixel centres at whole numbers, as the
// smooth rules do after their half-pixel shift: the same map serves.
void OpenCv(benchmark::State& state, int N, int flags) {
  Setup& setup = SetupFor(N);
  const Rotation& r = setup.rotation;
  const BlockTurn turn = TurnOf(r.angle, kFactors.degToRad);
  const double c = turn.c, s = turn.s, n = r.N, H = setup.picture.Height();
  const double map[] = {c,  s, r.centre.x - n * c - n * s - 0.5,
                        -s, c, H - r.centre.y + n * s - n * c - 0.5};
  const cv::Mat M(2, 3, CV_64F, const_cast<double*>(map));
  RasterSurface& bitmap = setup.picture.Bitmap();
  const cv::Mat source(bitmap.Height(), bitmap.Width(), CV_8UC4, bitmap.Pixels().data());
  cv::Mat output(setup.side, setup.side, CV_8UC4, setup.output.Pixels().data());
  cv::setNumThreads(1);
  for (auto _ : state) {
    cv::warpAffine(source, output, M, output.size(), flags | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar(255, 0, 0, 0));  // bytes R, G, B, 0: red
    benchmark::DoNotOptimize(output.data);
    benchmark::ClobberMemory();
  }
  Finish(state, setup);
}
#endif

// Each smooth rule and OpenCV's flag for it (0 without OpenCV).
std::vector<std::pair<Interpolation, int>> SmoothRules() {
#ifdef SWIVLET_WITH_OPENCV
  return {{Interpolation::Bilinear, cv::INTER_LINEAR}, {Interpolation::Bicubic, cv::INTER_CUBIC}};
#else
  return {{Interpolation::Bilinear, 0}, {Interpolation::Bicubic, 0}};
#endif
}

int Threads() { return int(std::max(2u, std::thread::hardware_concurrency())); }

void Register() {
  for (const Scene& scene : Scenes()) {
    const int N = BlockN(scene);
    const std::string n = "/N=" + std::to_string(N);
    benchmark::RegisterBenchmark(("ours" + n).c_str(), Ours, N, 1)->UseRealTime();
#ifdef SWIVLET_WITH_OPENCV
    benchmark::RegisterBenchmark(("opencv" + n).c_str(), OpenCv, N, cv::INTER_NEAREST)
        ->UseRealTime();
#endif
    if (N >= kMiddleN) {
      for (const auto& [rule, flags] : SmoothRules()) {
        const std::string name(InterpolationName(rule));
        benchmark::RegisterBenchmark(("ours_" + name + n).c_str(), OursSmooth, N, rule)
            ->UseRealTime();
#ifdef SWIVLET_WITH_OPENCV
        benchmark::RegisterBenchmark(("opencv_" + name + n).c_str(), OpenCv, N, flags)
            ->UseRealTime();
#endif
      }
    }
    benchmark::RegisterBenchmark(("fill" + n).c_str(), Fill, N)->UseRealTime();
    if (N == kThreadedN) {
      benchmark::RegisterBenchmark(("ours_threaded" + n).c_str(), Ours, N, Threads())
          ->UseRealTime();
    }
  }
}

// Shows the runs as usual (without colour codes, so the summary lines stay
// plain) and keeps each one's time per sample: the median when the run is
// repeated (--benchmark_repetitions), else the one measurement.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  KeepingReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto counter = run.counters.find("ns_per_sample");
      const bool kept = run.run_type == Run::RT_Iteration ||
                        (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median");
      if (kept && counter != run.counters.end()) {
        std::string name = run.benchmark_name();
        name = name.substr(0, name.find("/real_time"));
        nsPerSample[name] = counter->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nsPerSample;
};

void Summarise(const std::map<std::string, double>& ns) {
  const auto get = [&](const std::string& name) {
    const auto found = ns.find(name);
    return found == ns.end() ? -1.0 : found->second;
  };
  for (const Scene& scene : Scenes()) {
    const int N = BlockN(scene);
    const std::string n = "/N=" + std::to_string(N);
    for (const auto& [rule, flags] : SmoothRules()) {
      const std::string name(InterpolationName(rule));
      const double smooth = get("ours_" + name + n), theirs = get("opencv_" + name + n);
      if (smooth < 0) continue;
      if (theirs > 0) {
        std::printf("interp=%s N=%d ours_ns_per_sample=%.4f opencv_ns_per_sample=%.4f ratio=%.3f\n",
                    name.c_str(), N, smooth, theirs, smooth / theirs);
      } else {
        std::printf("interp=%s N=%d ours_ns_per_sample=%.4f opencv_ns_per_sample=none\n",
                    name.c_str(), N, smooth);
      }
    }
    const double ours = get("ours" + n);
    if (ours < 0) continue;
    const double opencv = get("opencv" + n);
    if (opencv > 0) {
      std::printf("rotate N=%d ours_ns_per_sample=%.4f opencv_ns_per_sample=%.4f ratio=%.3f\n", N,
                  ours, opencv, ours / opencv);
    } else {
      std::printf("rotate N=%d ours_ns_per_sample=%.4f opencv_ns_per_sample=none\n", N, ours);
    }
    const double fill = get("fill" + n);
    if (fill > 0) {
      std::printf("fill N=%d ours_ns_per_sample=%.4f fill_ns_per_sample=%.4f ratio=%.3f\n", N, ours,
                  fill, ours / fill);
    }
    const double threaded = get("ours_threaded" + n);
    if (threaded > 0) {
      std::printf(
          "threads N=%d threads=%d single_ns_per_sample=%.4f threaded_ns_per_sample=%.4f "
          "ratio=%.3f\n",
          N, Threads(), ours, threaded, threaded / ours);
    }
  }
  // How much of each block falls on the picture: the samples off it are only
  // filled, so the cost of a sample follows this share.
  for (const Scene& scene : Scenes()) {
    const Rotation r = RotationFromEdge(scene.first, scene.second, kFactors.radToDeg);
    const double side = 2.0 * r.N + 1;
    const double inside = static_cast<double>(CountInsideSamples(
        scene.W, scene.H, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad));
    std::printf("inside N=%d fraction=%.3f\n", r.N, inside / (side * side));
  }
  // A sample's cost in the large blocks over its cost at N = 340, per rule.
  const auto ratio = [&](const std::string& benchmark, int N) -> std::string {
    const double large = get(benchmark + "/N=" + std::to_string(N));
    const double middle = get(benchmark + "/N=" + std::to_string(kMiddleN));
    if (large <= 0 || middle <= 0) return "none";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", large / middle);
    return text;
  };
  std::vector<std::pair<std::string, std::string>> rules = {{"nearest", "ours"}};
  for (const auto& [rule, flags] : SmoothRules()) {
    const std::string name(InterpolationName(rule));
    rules.emplace_back(name, "ours_" + name);
  }
  for (const auto& [rule, benchmark] : rules) {
    std::printf("scaling rule=%s ratio_2000_to_340=%s ratio_4000_to_340=%s\n", rule.c_str(),
                ratio(benchmark, 2000).c_str(), ratio(benchmark, 4000).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Register();
  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  Summarise(reporter.nsPerSample);
  benchmark::Shutdown();
  return 0;
}
