// The image control as the picture the block painter samples: its size is the
// picture's, each read asks the picture for its bitmap, and the painter's fast
// path over the bitmap's pixels paints what the per-sample reads paint.
#include <gtest/gtest.h>

#include "Swivlet0/carried_picture.h"
#include "Swivlet0/convert_to_bitmap.h"
#include "geometry/angle_factors.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "platform/bitmap.h"
#include "platform/image.h"
#include "tests/support/named_edges.h"

namespace {

TEST(ImageSampling, FastPathOverTheBitmapPaintsWhatPerSampleReadsPaint) {
  const AngleFactors factors = DeriveAngleFactors(SinglePi);
  TImage image;
  LoadCarriedPicture(image.Picture);
  ConvertToBitmap(image);
  for (const NamedEdge& e :
       {edges::kInitial, edges::kNearlyLevel, NamedEdge{"Steep", {20, 60}, {150, 240}}}) {
    const Rotation r = RotationFromEdge(e.first, e.second, factors.radToDeg);
    const int side = 2 * r.N + 1;
    TBitmap fast, plain;
    for (TBitmap* b : {&fast, &plain}) {
      b->SetWidth(side);
      b->SetHeight(side);
    }
    DrawRotatedBlock(fast.Canvas(), image, r.centre.x, r.centre.y, r.N, r.angle, factors.degToRad);
    DrawRotatedBlockReference(plain.Canvas(), image, r.centre.x, r.centre.y, r.N, r.angle,
                              factors.degToRad);
    EXPECT_EQ(fast.Image(), plain.Image()) << "N = " << r.N;
  }
}

TEST(ImageSampling, AReadBeforeTheConversionDiscardsTheJpeg) {
  TImage image;
  LoadCarriedPicture(image.Picture);
  EXPECT_EQ(image.Width(), 199);
  EXPECT_EQ(image.BitmapSurface().Pixel(0, 0), 0xFFFFFFFFu) << "an empty bitmap answers off-image";
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
}

}  // namespace
