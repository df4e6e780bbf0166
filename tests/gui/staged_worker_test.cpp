// The staged picture's worker (platform/staged_picture.h): letting go of the
// picture stops it at its next look at the stop flag, wherever it is, inside
// the library's reading of a progressive JPEG's scans too, and no look comes
// after that one; stopped during the first look, it never begins the full
// decode. Both decodes read the file as opened: a file renamed over its name
// between them is not seen.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

#include "Swivlet0/picture_file_loader.h"
#include "platform/opened_picture_file.h"
#include "platform/picture.h"
#include "platform/staged_picture.h"
#include "tests/support/jpeg_fixtures.h"

namespace {

namespace fs = std::filesystem;
using Look = TStagedPicture::Look;

// Holds the worker at the first look `holdAt` picks (given the look and how
// many its decode has made, this one included) until `release` says so, and
// counts the looks that find the stop flag already set.
struct Holder {
  std::function<bool(const Look&, int)> holdAt;
  std::function<void(const Look&)> release;
  std::mutex lock;
  std::condition_variable changed;
  bool held = false;
  int rowsWhenHeld = -1;
  int looks[2] = {0, 0};  // of the first look's decode, of the full one
  int looksAfterStop = 0;

  TStagedPicture::LookHook Hook() {
    return [this](const Look& look) {
      std::unique_lock<std::mutex> hold(lock);
      const int n = ++looks[look.full ? 1 : 0];
      if (look.stop.load()) {
        ++looksAfterStop;
        return;
      }
      if (held || !holdAt(look, n)) return;
      held = true;
      rowsWhenHeld = look.rows;
      changed.notify_all();
      hold.unlock();
      release(look);
    };
  }
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return held; });
  }
};

void UntilStopped(const Look& look) { look.stop.wait(false); }

class StagedWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = FreshDirectory("staged-worker");
    jpeg = MakeJpeg(dir, "progressive", 512, 384, false, "-progressive");
  }
  void TearDown() override { fs::remove_all(dir); }

  std::unique_ptr<TStagedPicture> Start(Holder& holder) {
    return std::make_unique<TStagedPicture>(std::make_shared<OpenedPictureFile>(jpeg.string()), 4,
                                            holder.Hook());
  }

  fs::path dir;
  fs::path jpeg;
};

struct StopCase {
  const char* name;
  bool full;     // held in the full decode, not in the first look's
  bool inScans;  // held while the library reads the scans, before any row
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class LettingGo : public StagedWorker, public ::testing::WithParamInterface<StopCase> {};

TEST_P(LettingGo, StopsTheWorkerAtItsNextLook) {
  const StopCase c = GetParam();
  Holder holder;
  holder.holdAt = [c](const Look& look, int n) {
    return look.full == c.full && (c.inScans ? n == 2 : look.rows > 0);
  };
  holder.release = UntilStopped;
  auto staged = Start(holder);
  holder.WaitUntilHeld();
  staged.reset();  // sets the flag, which lets the held look go on, and waits
  EXPECT_EQ(holder.looksAfterStop, 0);
  if (c.inScans) {
    EXPECT_EQ(holder.rowsWhenHeld, 0);
  } else {
    EXPECT_GT(holder.rowsWhenHeld, 0);
  }
  if (!c.full) {
    EXPECT_EQ(holder.looks[1], 0) << "the full decode began";
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, LettingGo,
                         ::testing::Values(StopCase{"first_look_in_its_scans", false, true},
                                           StopCase{"first_look_among_its_rows", false, false},
                                           StopCase{"full_decode_in_its_scans", true, true},
                                           StopCase{"full_decode_among_its_rows", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Held in the first look's decode, before the full decode's reader is made: a
// file renamed over the name meanwhile is not seen by either.
TEST_F(StagedWorker, ReadsTheFileAsOpenedForBothDecodes) {
  const fs::path kept = dir / "kept.jpg";
  fs::copy_file(jpeg, kept);
  const fs::path other = MakeJpeg(dir, "other", 512, 384, true, "");
  std::mutex lock;
  std::condition_variable changed;
  bool renamed = false;
  Holder holder;
  holder.holdAt = [](const Look& look, int n) { return !look.full && n == 2; };
  holder.release = [&](const Look&) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return renamed; });
  };
  auto staged = Start(holder);
  holder.WaitUntilHeld();
  fs::rename(other, jpeg);
  {
    const std::lock_guard<std::mutex> hold(lock);
    renamed = true;
  }
  changed.notify_all();
  const QImage full = staged->TakeFull();
  TPicture whole;
  LoadPictureFile(kept.string(), whole);
  EXPECT_TRUE(full == whole.Bitmap().Image());
}

}  // namespace
