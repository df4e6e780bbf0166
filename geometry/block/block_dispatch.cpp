// Picks the row routine at run time from what the processor offers, so one
// build runs on any x86-64 and uses the widest vectors where they exist.
#include <cstdint>
#include <limits>

#include "block_painter.h"

namespace {

bool Has(BlockPath path) {
#if defined(__x86_64__) || defined(__i386__)
  switch (path) {
    case BlockPath::Avx512: return __builtin_cpu_supports("avx512f");
    case BlockPath::Avx2: return __builtin_cpu_supports("avx2");
    default: return true;
  }
#else
  return path == BlockPath::Scalar || path == BlockPath::Automatic;
#endif
}

// The vector routines compare against W and H as singles and index the
// held pixels with 32-bit offsets. A sample off the held pixels cannot occur
// (BlockBandPainter checks the held rectangle), so only held indices count.
bool VectorsCanIndex(const BlockJob& job) {
  constexpr long long exactInSingle = 1LL << 24;
  const long long lastIndex = (job.heldRows - 1LL) * job.stride + job.heldColumns - 1LL;
  return job.W <= exactInSingle && job.H <= exactInSingle && job.stride >= 0 &&
         lastIndex <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

bool BlockPathAvailable(BlockPath path) { return Has(path); }

namespace {

// The path itself, Automatic resolved and one the processor lacks dropped.
BlockPath Resolved(BlockPath path) {
  if (!Has(path)) path = BlockPath::Automatic;
  if (path == BlockPath::Automatic) {
    path = Has(BlockPath::Avx512) ? BlockPath::Avx512
           : Has(BlockPath::Avx2) ? BlockPath::Avx2
                                  : BlockPath::Scalar;
  }
  return path;
}

RowRoutines NearestRoutines(BlockPath path, const BlockJob& job) {
  path = Resolved(path);
  if (!VectorsCanIndex(job)) return {PaintSpanScalar, FillSpanScalar, FinishScalar};
  switch (path) {
#if defined(__x86_64__) || defined(__i386__)
    case BlockPath::Avx512: return {PaintSpanAvx512, FillSpanAvx512, FinishAvx512};
    case BlockPath::Avx2: return {PaintSpanAvx2, FillSpanScalar, FinishScalar};
#endif
    default: return {PaintSpanScalar, FillSpanScalar, FinishScalar};
  }
}

}  // namespace

RowRoutines ChooseRowRoutines(BlockPath path, const BlockJob& job) {
  RowRoutines routines = NearestRoutines(path, job);
  // The smooth rules keep the path's filling and finishing, which do not
  // depend on the rule.
  if (job.interpolation == Interpolation::Nearest) return routines;
  routines.paint = PaintSpanSmooth;
#if defined(__x86_64__) || defined(__i386__)
  if (VectorsCanIndex(job)) {
    switch (Resolved(path)) {
      case BlockPath::Avx512: routines.paint = PaintSpanSmoothAvx512; break;
      case BlockPath::Avx2: routines.paint = PaintSpanSmoothAvx2; break;
      default: break;
    }
  }
#endif
  return routines;
}
