/*
 * Nulls both libtiff handlers through std::call_once, which makes concurrent callers wait.
 */
#include "libtiff_quiet.h"

#include <mutex>

#include <tiffio.h>

void QuietLibtiff() {
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}
