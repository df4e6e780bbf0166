// How long the window waits when a staged picture is let go of while its
// worker decodes: Ctrl+O or a drop during a big JPEG's load destroys it on the
// GUI thread. Destroys one while its first look is decoded (at once after it
// is made) and one while its full pixels are decoded (at once after the first
// look is in), RUNS times each, and prints the median and the longest wait.
// Not a test: the figures depend on the machine.
//
// usage: staged_destroy PICTURE [RUNS] [REDUCTION]  (5 runs, reduction 4)
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/opened_picture_file.h"
#include "platform/staged_picture.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void Print(const char* moment, std::vector<double> waits) {
  std::sort(waits.begin(), waits.end());
  std::printf("staged_destroy %s median_ms=%.1f max_ms=%.1f\n", moment, waits[waits.size() / 2],
              waits.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: staged_destroy PICTURE [RUNS] [REDUCTION]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int reduction = argc > 3 ? std::atoi(argv[3]) : 4;
  std::vector<double> duringFirstLook, duringFull;
  for (int run = 0; run < runs; ++run) {
    auto staged =
        std::make_unique<TStagedPicture>(std::make_shared<OpenedPictureFile>(path), reduction);
    Clock::time_point start = Clock::now();
    staged.reset();
    duringFirstLook.push_back(Milliseconds(Clock::now() - start));

    staged = std::make_unique<TStagedPicture>(std::make_shared<OpenedPictureFile>(path), reduction);
    staged->WaitForFirstLook();
    start = Clock::now();
    staged.reset();
    duringFull.push_back(Milliseconds(Clock::now() - start));
  }
  Print("during_first_look", duringFirstLook);
  Print("during_full_decode", duringFull);
  return 0;
}
