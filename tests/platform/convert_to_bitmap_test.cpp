// ConvertToBitmap: the states the picture passes through, the order that keeps
// the JPEG's pixels, and what each failure leaves behind.
#include <gtest/gtest.h>

#include <jerror.h>
#include <jpeglib.h>

#include "Swivlet0/carried_picture.h"
#include "Swivlet0/convert_to_bitmap.h"
#include "geometry/colour.h"
#include "imaging/exception.h"
#include "platform/image.h"
#include "platform/jpeg_image.h"
#include "tests/support/jpeg_fixtures.h"

namespace {

// The image control as the form sets it up, counting its repaints.
struct FormImage {
  // The bounds already match the carried picture's 199 x 278. The repaint handler captures this,
  // so a FormImage has to stay where it was constructed.
  FormImage() {
    image.AutoSize = true;
    image.SetBounds(89, 1, 199, 278);
    image.OnRepaint = [this] { ++repaints; };
  }
  TImage image;
  int repaints = 0;
};

TEST(ConvertToBitmap, TheCarriedJpegBecomesABitmapOfItsDecodedPixels) {
  FormImage f;
  LoadCarriedPicture(f.image.Picture);
  auto* jpeg = dynamic_cast<TJPEGImage*>(f.image.Picture.Graphic());
  ASSERT_NE(jpeg, nullptr);
  // Loading only stores the stream; the pixels are not decoded until something asks for them.
  EXPECT_FALSE(jpeg->Decoded());
  // What the decoder gives, kept before the JPEG goes.
  TBitmap decoded;
  // The conversion replaces the picture's graphic, so the jpeg pointer must not be used after it;
  // this bitmap keeps the expected pixels beyond that point.
  decoded.Assign(jpeg->DecodedBitmap());

  ConvertToBitmap(f.image);
  auto* bitmap = dynamic_cast<TBitmap*>(f.image.Picture.Graphic());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(f.image.Picture.Width(), 199);
  EXPECT_EQ(f.image.Picture.Height(), 278);
  EXPECT_EQ(f.image.BoundsRect(), QRect(89, 1, 199, 278));
  // The count runs from the set-up on, so loading and converting together cost a single repaint.
  EXPECT_EQ(f.repaints, 1);
  const QImage& want = decoded.Image();
  // QImage gives its pixel as a QRgb, so the components are taken apart and put together again by
  // RgbColour before the comparison with the surface's value.
  const std::uint32_t topLeft = RgbColour(static_cast<std::uint8_t>(qRed(want.pixel(0, 0))),
                                          static_cast<std::uint8_t>(qGreen(want.pixel(0, 0))),
                                          static_cast<std::uint8_t>(qBlue(want.pixel(0, 0))));
  EXPECT_EQ(f.image.BitmapSurface().Pixel(0, 0), topLeft);
  // Both sides go to one format first, so a difference in storage format alone does not fail the
  // comparison.
  EXPECT_EQ(bitmap->Image().convertToFormat(QImage::Format_RGB32),
            want.convertToFormat(QImage::Format_RGB32));
}

TEST(ConvertToBitmap, AutoSizeTakesThePictureSize) {
  FormImage f;
  f.image.SetBounds(89, 1, 10, 10);
  LoadCarriedPicture(f.image.Picture);
  EXPECT_EQ(f.image.BoundsRect(), QRect(89, 1, 199, 278));
  // Loading has already resized the control, so the bounds are made wrong again to show that the
  // conversion resizes it too.
  f.image.SetBounds(89, 1, 10, 10);
  ConvertToBitmap(f.image);
  EXPECT_EQ(f.image.BoundsRect(), QRect(89, 1, 199, 278));
}

TEST(ConvertToBitmap, AnEmptyPictureEndsAsAnEmptyBitmap) {
  FormImage f;
  ConvertToBitmap(f.image);
  ASSERT_NE(dynamic_cast<TBitmap*>(f.image.Picture.Graphic()), nullptr);
  EXPECT_EQ(f.image.Picture.Width(), 0);
  EXPECT_EQ(f.image.Picture.Height(), 0);
  // An empty picture is 0 x 0, and auto-sizing to that would collapse the control; it keeps the
  // bounds it was set up with.
  EXPECT_EQ(f.image.BoundsRect().size(), QSize(199, 278)) << "zero sizes are not taken";
}

TEST(ConvertToBitmap, AnUnknownClassNameEndsAsAnEmptyBitmap) {
  FormImage f;
  // The name differs from "TJPEGImage" only in the case of its letters, so the lookup is
  // case-sensitive; an unmatched name raises nothing and leaves no picture, even with a good
  // stream behind it.
  f.image.Picture.LoadFromPayload(Payload("TJpegImage", CarriedJpeg()));
  ConvertToBitmap(f.image);
  ASSERT_NE(dynamic_cast<TBitmap*>(f.image.Picture.Graphic()), nullptr);
  EXPECT_EQ(f.image.Picture.Width(), 0);
}

TEST(ConvertToBitmap, ABitmapIsReplacedByACopyOfTheSamePixels) {
  FormImage f;
  TBitmap& original = f.image.Picture.Bitmap();
  original.SetWidth(7);
  original.SetHeight(5);
  original.Canvas().SetPixel(6, 4, 0x00C0FFEE);
  // The QImage copy holds the pixels on its own account. The conversion replaces the graphic, so
  // the original reference is not used after it.
  const QImage before = original.Image();
  ConvertToBitmap(f.image);
  EXPECT_EQ(f.image.Picture.Bitmap().Image(), before);
  EXPECT_EQ(f.image.BitmapSurface().Pixel(6, 4), 0x00C0FFEEu);
}

TEST(ConvertToBitmap, AskingForTheBitmapBeforeTheDrawLeavesAnEmptyPicture) {
  FormImage f;
  LoadCarriedPicture(f.image.Picture);
  // Converting afterwards cannot bring the picture back, which is why the JPEG has to be drawn
  // before the bitmap is asked for.
  f.image.Picture.Bitmap();  // discards the JPEG undecoded
  EXPECT_EQ(f.image.Picture.Width(), 0);
  ConvertToBitmap(f.image);
  EXPECT_EQ(f.image.Picture.Width(), 0);
  EXPECT_EQ(f.image.Picture.Height(), 0);
}

TEST(ConvertToBitmap, ATruncatedScanStillDecodesItsWarningsDropped) {
  const Bytes jpeg = CarriedJpeg();
  FormImage f;
  // The first half of the bytes still holds the tables and the frame header, so the size reads as
  // 199 x 278 and only the scan is cut short.
  f.image.Picture.LoadFromPayload(
      Payload("TJPEGImage", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)));
  ConvertToBitmap(f.image);
  ASSERT_NE(dynamic_cast<TBitmap*>(f.image.Picture.Graphic()), nullptr);
  EXPECT_EQ(f.image.Picture.Width(), 199);
  EXPECT_EQ(f.image.Picture.Height(), 278);
  EXPECT_EQ(f.repaints, 1);
}

TEST(ConvertToBitmap, AStreamTheLibraryRejectsAtDecodeLeavesTheJpegInPlace) {
  // Without its quantisation tables the header still reads, but decoding fails.
  FormImage f;
  // 0xDB marks the quantisation tables. The frame header that gives the size is untouched, so the
  // width below is right before any decoding is tried.
  f.image.Picture.LoadFromPayload(Payload("TJPEGImage", WithoutSegments(CarriedJpeg(), 0xDB)));
  TGraphic* jpeg = f.image.Picture.Graphic();
  ASSERT_EQ(f.image.Picture.Width(), 199);
  try {
    ConvertToBitmap(f.image);
    FAIL() << "no error raised";
  } catch (const EJPEG& e) {
    EXPECT_EQ(e.Message(), "JPEG error #" + std::to_string(JERR_NO_QUANT_TABLE));
  }
  // The same object must still be in the picture, undecoded and with no repaint, so a failed
  // conversion changes nothing the control shows.
  EXPECT_EQ(f.image.Picture.Graphic(), jpeg);
  EXPECT_FALSE(dynamic_cast<TJPEGImage&>(*jpeg).Decoded());
  EXPECT_EQ(f.repaints, 0);
}

}  // namespace
