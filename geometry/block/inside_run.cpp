// Each stored coordinate of a row's samples is a monotone function of j: sx is
// a chain of correctly rounded operations on j * c (rounding never reverses an
// order), and so are the stored y-up row and H minus it. So each of the four
// bounds sx >= 0, sx < W, sy >= 0, sy < H holds on a prefix or a suffix of the
// row, and the inside samples form one run. The run's ends are decided by the
// plain formula alone; closed-form estimates only say where to start looking.
#include "inside_run.h"

#include <algorithm>
#include <cmath>

namespace {

// The first j in [lo, hi] at which `holds` is true, for a predicate that is
// false and then true along j; hi + 1 when it never holds. Starts at `guess`
// and gallops outward, so a good guess costs a few evaluations.
template <typename Predicate>
long long FirstHolding(long long lo, long long hi, double guess, const Predicate& holds) {
  long long start = hi;
  if (guess < static_cast<double>(lo)) start = lo;
  else if (guess < static_cast<double>(hi)) start = static_cast<long long>(std::floor(guess));
  long long no = lo - 1, yes = hi + 1;  // holds(no) false, holds(yes) true, as if outside
  if (holds(start)) {
    yes = start;
    for (long long step = 1; yes - step >= lo; step *= 2) {
      if (!holds(yes - step)) {
        no = yes - step;
        break;
      }
      yes -= step;
    }
  } else {
    no = start;
    for (long long step = 1; no + step <= hi; step *= 2) {
      if (holds(no + step)) {
        yes = no + step;
        break;
      }
      no += step;
    }
  }
  while (yes - no > 1) {
    const long long middle = no + (yes - no) / 2;
    (holds(middle) ? yes : no) = middle;
  }
  return yes;
}

}  // namespace

ColumnRun InsideRun(BlockTurn turn, float centreX, float centreY, int W, int H, int i, int jFirst,
                    int jLast) {
  if (!std::isfinite(turn.c) || !std::isfinite(turn.s) || !std::isfinite(centreX) ||
      !std::isfinite(centreY)) {
    return {jFirst, jLast};
  }
  const auto at = [&](long long j) {
    return SampleAt(i, static_cast<int>(j), turn, centreX, centreY, W, H);
  };
  const double c = turn.c, s = turn.s, is = i * s, ic = i * c;
  long long lo = jFirst, hi = jLast;

  // Narrows [lo, hi] to where `bound` holds. `slope` is the sign of the
  // bounded coordinate's change along j, times the sign of the bound (+1 for a
  // lower bound): positive when it holds on a suffix. `crossing` estimates j
  // where the coordinate meets the bound.
  const auto narrow = [&](auto bound, double slope, double crossing) {
    if (lo > hi) return;
    if (slope == 0) {  // the coordinate does not change along the row
      if (!bound(at(lo))) hi = lo - 1;
    } else if (slope > 0) {
      lo = FirstHolding(lo, hi, crossing, [&](long long j) { return bound(at(j)); });
    } else {
      hi = FirstHolding(lo, hi, crossing, [&](long long j) { return !bound(at(j)); }) - 1;
    }
  };
  // sx = j c - i s + cx; the y-up row is j s + i c + cy and sy = H minus it.
  narrow([](const SamplePosition& p) { return p.sx >= 0.0f; }, c, (is - centreX) / c);
  narrow([&](const SamplePosition& p) { return static_cast<double>(p.sx) < W; }, -c,
         (W + is - centreX) / c);
  narrow([](const SamplePosition& p) { return p.sy >= 0.0f; }, -s, (H - ic - centreY) / s);
  narrow([&](const SamplePosition& p) { return static_cast<double>(p.sy) < H; }, s,
         (-ic - centreY) / s);
  if (lo > hi) return {jFirst, jFirst - 1};
  return {static_cast<int>(lo), static_cast<int>(hi)};
}
