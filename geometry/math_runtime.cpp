/*
 * Wraps atan2 so that its domain error goes to one process-wide reporter, which callers can swap
 * and later put back.
 */
#include "math_runtime.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

void WriteToStderr(const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }

// A function-local static is built on first use, so even a call during static initialisation finds
// a reporter.
MathErrorReporter& Reporter() {
  static MathErrorReporter reporter = WriteToStderr;
  return reporter;
}

}  // namespace

MathErrorReporter SetMathErrorReporter(MathErrorReporter reporter) {
  if (!reporter) reporter = WriteToStderr;
  return std::exchange(Reporter(), std::move(reporter));
}

double Atan2(double y, double x) {
  // Also true for -0.0, where std::atan2 would quietly return a zero or pi.
  if (y == 0.0 && x == 0.0) {
    Reporter()("atan2: DOMAIN error");
    return std::numeric_limits<double>::quiet_NaN();
  }
  return std::atan2(y, x);
}
