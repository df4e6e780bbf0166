// The selection state: load values, the derived factors and point picking.
#include <gtest/gtest.h>

#include "Swivlet0/selection.h"
#include "coded_picture.h"
#include "geometry/angle_factors.h"

namespace {

void ResetSelection() {
  FirstPoint = {0, 20};
  SecondPoint = {-20, 0};
  ClickPhase = 0;
}

TEST(AngleFactors, DerivedFromSinglePiWithTheExactStoredBits) {
  EXPECT_EQ(Bits(PiValue), 0x40490FDBu);
  const AngleFactors f = DeriveAngleFactors(PiValue);
  EXPECT_EQ(Bits(f.radToDeg), 0x42652EE0u);  // one ulp below the single nearest 180/pi
  EXPECT_EQ(Bits(f.degToRad), 0x3C8EFA35u);
  // A single-precision 1/180 would give another factor: the double one matters.
  EXPECT_NE(Bits(static_cast<float>(static_cast<double>(1.0f / 180.0f) * PiValue)),
            Bits(f.degToRad));
}

TEST(StartupEntries, OnlyTheFirstInitializeDerivesTheFactors) {
  // Runs first in this binary's order of registration: nothing has started yet.
  ASSERT_EQ(RadToDegFactor, 0.0f);
  ASSERT_EQ(DegToRadFactor, 0.0f);
  Initialize();
  EXPECT_EQ(Bits(RadToDegFactor), 0x42652EE0u);
  EXPECT_EQ(Bits(DegToRadFactor), 0x3C8EFA35u);
  EXPECT_EQ(StartupCounter(), -1);

  RadToDegFactor = 1.0f;  // a second Initialize must leave this alone
  Initialize();
  EXPECT_EQ(RadToDegFactor, 1.0f);
  EXPECT_EQ(StartupCounter(), -2);
  Finalize();
  Finalize();
  EXPECT_EQ(StartupCounter(), 0);
  InitAngleFactors();
  EXPECT_EQ(Bits(RadToDegFactor), 0x42652EE0u);
}

TEST(Selection, LoadValues) {
  EXPECT_EQ(FirstPoint, (FloatPoint{0, 20}));
  EXPECT_EQ(SecondPoint, (FloatPoint{-20, 0}));
  EXPECT_EQ(ClickPhase, 0);
  EXPECT_EQ(Apex, (FloatPoint{0, 0}));
}

TEST(Selection, PressesAlternateBetweenTheTwoPoints) {
  ResetSelection();
  PickPoint(120, 100, 278);
  EXPECT_EQ(FirstPoint, (FloatPoint{120, 178}));
  EXPECT_EQ(SecondPoint, (FloatPoint{-20, 0}));
  EXPECT_EQ(ClickPhase, 1);

  PickPoint(0, 0, 278);  // top-left pixel of the picture
  EXPECT_EQ(SecondPoint, (FloatPoint{0, 278}));
  EXPECT_EQ(ClickPhase, 0);

  PickPoint(0, 277, 278);  // bottom-left pixel
  EXPECT_EQ(FirstPoint, (FloatPoint{0, 1}));
  EXPECT_EQ(SecondPoint, (FloatPoint{0, 278}));
  EXPECT_EQ(ClickPhase, 1);
}

TEST(Selection, PressesOffThePictureAreTakenAsTheyCome) {
  ResetSelection();
  PickPoint(-89, 400, 278);  // a captured right press left of and below the image
  EXPECT_EQ(FirstPoint, (FloatPoint{-89, -122}));
  PickPoint(20000, -20000, 278);
  EXPECT_EQ(SecondPoint, (FloatPoint{20000, 20278}));
  EXPECT_EQ(ClickPhase, 0);
}

}  // namespace
