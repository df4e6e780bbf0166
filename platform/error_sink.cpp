/*
 * Keeps the one sink shared by both functions in a function-local static, empty until set.
 */
#include "error_sink.h"

#include <utility>

namespace {
ErrorSink& Installed() {
  static ErrorSink sink;
  return sink;
}
}  // namespace

ErrorSink SetErrorSink(ErrorSink sink) {
  // The swap leaves the previous sink in the parameter.
  std::swap(Installed(), sink);
  return sink;
}

void ReportHandlerError(std::exception_ptr error) {
  if (!Installed()) std::rethrow_exception(error);
  Installed()(error);
}
