// Runs the offscreen window tests inside one application object, as the
// program does: the form unit started first, the application around the tests.
#include <gtest/gtest.h>

#include "Swivlet0/selection.h"
#include "platform/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest does so at build time) needs no window system.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  Initialize();
  TApplication application(argc, argv);
  const int status = RUN_ALL_TESTS();
  Finalize();
  return status;
}
