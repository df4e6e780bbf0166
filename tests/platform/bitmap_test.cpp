// The bitmap's pixel image: when it comes into being, what it starts as, and
// how bitmaps share it.
#include <gtest/gtest.h>

#include "platform/bitmap.h"

namespace {

TEST(Bitmap, ImageComesWhiteOnceBothSizesAreSet) {
  TBitmap b;
  int changes = 0;
  b.OnChange = [&] { ++changes; };
  // A width alone makes a 5 x 0 bitmap, which has no pixels: the image stays null, yet the change
  // is still reported, which gives the first of the two counted below.
  b.SetWidth(5);
  EXPECT_TRUE(b.Image().isNull());
  EXPECT_TRUE(b.Empty());
  b.SetHeight(3);
  ASSERT_FALSE(b.Image().isNull());
  EXPECT_EQ(b.Image().size(), QSize(5, 3));
  // (4, 2) is the last pixel of 5 x 3, so the white fill reaches the far corner.
  EXPECT_EQ(b.Canvas().Pixel(4, 2), 0x00FFFFFFu);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(&b.Canvas(), &b.Canvas()) << "one canvas, made on first request";
}

TEST(Bitmap, ResizingKeepsThePixelsThatStayInside) {
  TBitmap b;
  b.SetWidth(4);
  b.SetHeight(4);
  b.Canvas().SetPixel(1, 1, 0x00123456);
  b.Canvas().SetPixel(3, 3, 0x00ABCDEF);
  // Narrowing to 2 columns drops column 3 for good; widening to 6 brings it back white, while (1,
  // 1) was inside throughout.
  b.SetWidth(2);
  b.SetWidth(6);
  EXPECT_EQ(b.Canvas().Pixel(1, 1), 0x00123456u);
  EXPECT_EQ(b.Canvas().Pixel(3, 3), 0x00FFFFFFu);
  b.SetHeight(0);
  EXPECT_TRUE(b.Image().isNull());
}

TEST(Bitmap, AssignSharesTheImageAndWritesDoNotLeakBetweenHolders) {
  TBitmap a, b;
  a.SetWidth(3);
  a.SetHeight(2);
  a.Canvas().SetPixel(0, 0, 0x00010203);
  int changes = 0;
  b.OnChange = [&] { ++changes; };
  b.Assign(a);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  // constBits() is used because QImage's bits() would detach a shared image and so give different
  // addresses.
  EXPECT_EQ(a.Image().constBits(), b.Image().constBits()) << "no pixels copied";
  // The first write through b must give it pixels of its own, leaving a's as they were.
  b.Canvas().SetPixel(0, 0, 0x00FF0000);
  EXPECT_EQ(a.Canvas().Pixel(0, 0), 0x00010203u);
  EXPECT_EQ(b.Canvas().Pixel(0, 0), 0x00FF0000u);
}

TEST(Bitmap, DrawCopiesOneForOneAndLeavesOutWhatFallsOff) {
  TBitmap source, target;
  source.SetWidth(2);
  source.SetHeight(2);
  source.Canvas().SetPixel(0, 0, 0x00000011);
  source.Canvas().SetPixel(1, 1, 0x00000022);
  source.Canvas().SetPixel(0, 1, 0x00000033);
  target.SetWidth(3);
  target.SetHeight(3);
  // Source (0, 1) lands on (2, 0); row 0 falls above the target at y = -1, and column 1 falls past
  // its right edge at x = 3.
  DrawGraphic(target.Canvas(), 2, -1, &source);
  EXPECT_EQ(target.Canvas().Pixel(2, 0), 0x00000033u);  // source (0, 1)
  EXPECT_EQ(target.Canvas().Pixel(1, 0), 0x00FFFFFFu);
  DrawGraphic(target.Canvas(), 1, 1, &source);
  EXPECT_EQ(target.Canvas().Pixel(1, 1), 0x00000011u);
  EXPECT_EQ(target.Canvas().Pixel(2, 2), 0x00000022u);
}

}  // namespace
