// The Exif orientations against their definition (where the stored first row
// and first column are shown), and the mapping's parts against each other.
#include "geometry/orientation.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The shown picture of a stored 3 x 2 grid "abc" over "def", row by row: the
// tag's words read off by hand (6: the first row on the right, the first
// column on top).
struct ShownCase {
  int orientation;
  std::vector<std::string> rows;
};

class OrientationDefinition : public testing::TestWithParam<ShownCase> {};

TEST_P(OrientationDefinition, TurnsTheStoredGridAsTheTagSays) {
  const ShownCase& c = GetParam();
  const std::string stored = "abcdef";
  const OrientationMap map(c.orientation, 3, 2);
  ASSERT_EQ(map.ShownHeight(), static_cast<int>(c.rows.size()));
  ASSERT_EQ(map.ShownWidth(), static_cast<int>(c.rows[0].size()));
  std::vector<Colour> from(stored.begin(), stored.end());
  std::vector<Colour> shown(6, 0);
  map.Turn(from.data(), 3, shown.data(), map.ShownWidth());
  for (int y = 0; y < map.ShownHeight(); ++y) {
    std::string row;
    for (int x = 0; x < map.ShownWidth(); ++x)
      row += static_cast<char>(shown[y * map.ShownWidth() + x]);
    EXPECT_EQ(row, c.rows[y]) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EightTags, OrientationDefinition,
    testing::Values(ShownCase{1, {"abc", "def"}}, ShownCase{2, {"cba", "fed"}},
                    ShownCase{3, {"fed", "cba"}}, ShownCase{4, {"def", "abc"}},
                    ShownCase{5, {"ad", "be", "cf"}}, ShownCase{6, {"da", "eb", "fc"}},
                    ShownCase{7, {"fc", "eb", "da"}}, ShownCase{8, {"cf", "be", "ad"}},
                    // Values no tag may hold leave the grid as stored.
                    ShownCase{0, {"abc", "def"}}, ShownCase{9, {"abc", "def"}}));

class EveryOrientation : public testing::TestWithParam<int> {};

TEST_P(EveryOrientation, ShownAndStoredPixelsAreInverses) {
  const OrientationMap map(GetParam(), 5, 3);
  for (int y = 0; y < map.ShownHeight(); ++y) {
    for (int x = 0; x < map.ShownWidth(); ++x) {
      const PixelPlace s = map.StoredPixel({x, y});
      ASSERT_TRUE(s.x >= 0 && s.x < 5 && s.y >= 0 && s.y < 3) << x << "," << y;
      EXPECT_EQ(map.ShownPixel(s), (PixelPlace{x, y}));
    }
  }
}

TEST_P(EveryOrientation, ARectangleTurnsAsTheWholeAndReadsOnlyItsStoredRectangle) {
  constexpr int W = 7, H = 4;
  const OrientationMap map(GetParam(), W, H);
  std::vector<Colour> stored(W * H);
  for (int k = 0; k < W * H; ++k) stored[k] = static_cast<Colour>(1000 + k);
  std::vector<Colour> whole(W * H, 0);
  map.Turn(stored.data(), W, whole.data(), map.ShownWidth());
  const int w = map.ShownWidth();
  for (const PictureRect rect : {PictureRect{1, 2, 2, 3}, PictureRect{0, 0, w - 1, 0},
                                 PictureRect{2, 1, 2, 1}, PictureRect{1, 1, w - 2, 2}}) {
    const PictureRect from = map.StoredRect(rect);
    // Stored pixels outside `from` are poisoned: a read of one shows.
    std::vector<Colour> poisoned(stored);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (x < from.x0 || x > from.x1 || y < from.y0 || y > from.y1) poisoned[y * W + x] = 1;
    std::vector<Colour> part(W * H, 0);
    map.TurnRect(poisoned.data() + from.y0 * W + from.x0, W,
                 WholeRegion(part.data(), w, w, map.ShownHeight()).Part(rect));
    int held = 0;
    for (int y = 0; y < map.ShownHeight(); ++y) {
      for (int x = 0; x < w; ++x) {
        const bool inside = x >= rect.x0 && x <= rect.x1 && y >= rect.y0 && y <= rect.y1;
        EXPECT_EQ(part[y * w + x], inside ? whole[y * w + x] : 0u) << x << "," << y;
        held += inside;
      }
    }
    // The stored rectangle is no larger than the shown one.
    EXPECT_EQ((from.x1 - from.x0 + 1) * (from.y1 - from.y0 + 1), held);
  }
  EXPECT_TRUE(map.StoredRect(PictureRect{}).Empty());
}

INSTANTIATE_TEST_SUITE_P(Tags, EveryOrientation, testing::Range(1, 9));

}  // namespace
