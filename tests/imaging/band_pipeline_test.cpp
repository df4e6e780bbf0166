// Bands made on several threads are used strictly in order, never more than
// the slots ahead, and a failure on either side stops the run and comes back
// to the caller once every thread has stopped. Where threads cannot all be
// started, the ones that did start make every band; where none can, the run
// says so before any band is made.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "geometry/thread_start.h"
#include "imaging/write/band_pipeline.h"

namespace {

struct PipelineCase {
  const char* name;
  int count, threads, slots;
};
void PrintTo(const PipelineCase& c, std::ostream* os) { *os << c.name; }

class BandPipelineTest : public testing::TestWithParam<PipelineCase> {};

TEST_P(BandPipelineTest, UsesEveryBandInOrderFromItsOwnSlot) {
  const PipelineCase& c = GetParam();
  // What each slot holds: the band last made into it.
  std::vector<std::atomic<int>> slots(c.slots);
  for (auto& s : slots) s = -1;
  std::atomic<int> used{0};
  std::atomic<bool> tooFarAhead{false};
  std::vector<int> order;
  RunBandsInOrder(
      c.count, c.threads, c.slots,
      [&](int band, int slot) {
        if (band >= used + c.slots) tooFarAhead = true;
        slots[slot] = band;
      },
      [&](int band, int slot) {
        EXPECT_EQ(slots[slot], band) << "slot " << slot << " was overwritten before its use";
        order.push_back(band);
        used = band + 1;
      });
  std::vector<int> expected(c.count);
  for (int k = 0; k < c.count; ++k) expected[k] = k;
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(tooFarAhead);
}

const PipelineCase kPipelineCases[] = {
    {"NoBand", 0, 4, 3},
    {"OneBandOnManyThreads", 1, 4, 3},
    {"OneThread", 9, 1, 3},
    {"TwoThreadsFourSlots", 200, 2, 4},
    {"MoreThreadsThanSlots", 300, 6, 2},
    {"OneSlot", 50, 3, 1},
};
INSTANTIATE_TEST_SUITE_P(Shapes, BandPipelineTest, testing::ValuesIn(kPipelineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BandPipelineFailures, AFailedBandStopsTheRunAndIsRethrown) {
  for (const int threads : {1, 3}) {
    std::atomic<int> usedAfter{0};
    EXPECT_THROW(RunBandsInOrder(
                     100, threads, 4,
                     [](int band, int) {
                       if (band == 17) throw std::runtime_error("band 17");
                     },
                     [&](int band, int) {
                       if (band >= 17) ++usedAfter;
                     }),
                 std::runtime_error);
    EXPECT_EQ(usedAfter, 0) << threads << " threads";
  }
}

TEST(BandPipelineFailures, AFailedUseStopsTheMaking) {
  for (const int threads : {1, 3}) {
    std::atomic<int> made{0};
    EXPECT_THROW(RunBandsInOrder(
                     1000, threads, 4, [&](int, int) { ++made; },
                     [](int band, int) {
                       if (band == 5) throw std::runtime_error("disk full");
                     }),
                 std::runtime_error);
    EXPECT_LE(made, 5 + 4) << "bands made beyond the free slots, " << threads << " threads";
  }
}

// Starts the first `allowed` threads, then throws as a system out of threads.
class ScarceThreads {
 public:
  explicit ScarceThreads(int allowed)
      : previous_(SetThreadStarter([this, allowed](std::function<void()> work) {
          if (started_ >= allowed) throw std::system_error(EAGAIN, std::generic_category());
          ++started_;
          return std::thread(std::move(work));
        })) {}
  ~ScarceThreads() { SetThreadStarter(previous_); }
  int started_ = 0;

 private:
  ThreadStarter previous_;
};

TEST(BandPipelineThreads, FewerThreadsThanAskedStillUseEveryBandInOrder) {
  for (const int allowed : {1, 2}) {
    ScarceThreads scarce(allowed);
    std::vector<int> order;
    RunBandsInOrder(
        200, 4, 3, [](int, int) {}, [&](int band, int) { order.push_back(band); });
    EXPECT_EQ(scarce.started_, allowed);
    ASSERT_EQ(order.size(), 200u) << allowed << " threads";
    for (int k = 0; k < 200; ++k) ASSERT_EQ(order[k], k) << allowed << " threads";
  }
}

TEST(BandPipelineThreads, NoThreadAtAllSaysSoBeforeAnyBand) {
  ScarceThreads none(0);
  std::atomic<int> made{0};
  try {
    RunBandsInOrder(
        10, 2, 2, [&](int, int) { ++made; }, [](int, int) {});
    FAIL() << "ran without threads";
  } catch (const std::system_error& e) {
    EXPECT_EQ(std::string(e.what()),
              std::string("cannot start a thread: ") + std::strerror(EAGAIN));
  }
  EXPECT_EQ(made, 0);
}

}  // namespace
