// The selection state: load values, the derived factors and point picking.
// Every case leaves the unit as it found it, so the cases run alike in any
// order, alone or repeated.
#include <gtest/gtest.h>

#include "Swivlet0/selection.h"
#include "coded_picture.h"
#include "geometry/angle_factors.h"
#include "tests/support/selection_state.h"

namespace {

// The unit's state before anything has run, read while the test program starts
// (the unit's globals are constant-initialised, so they hold their load values
// before any code runs).
struct UnitState {
  float radToDeg = RadToDegFactor;
  float degToRad = DegToRadFactor;
  std::int32_t startupCounter = StartupCounter();
  FloatPoint first = FirstPoint;
  FloatPoint second = SecondPoint;
  std::int32_t clickPhase = ClickPhase;
  FloatPoint apex = Apex;
};
const UnitState kAtLoad;

TEST(AngleFactors, DerivedFromSinglePiWithTheExactStoredBits) {
  EXPECT_EQ(Bits(PiValue), 0x40490FDBu);
  const AngleFactors f = DeriveAngleFactors(PiValue);
  EXPECT_EQ(Bits(f.radToDeg), 0x42652EE0u);  // one ulp below the single nearest 180/pi
  EXPECT_EQ(Bits(f.degToRad), 0x3C8EFA35u);
  // A single-precision 1/180 would give another factor: the double one matters.
  EXPECT_NE(Bits(static_cast<float>(static_cast<double>(1.0f / 180.0f) * PiValue)),
            Bits(f.degToRad));
}

// The start-up entries and the factors back at their load values around the
// case: as if nothing had started yet.
class StartupEntries : public testing::Test {
 protected:
  void SetUp() override { BackToLoad(); }
  void TearDown() override { BackToLoad(); }
  static void BackToLoad() {
    while (StartupCounter() < 0) Finalize();
    while (StartupCounter() > 0) Initialize();
    RadToDegFactor = kAtLoad.radToDeg;
    DegToRadFactor = kAtLoad.degToRad;
  }
};

TEST_F(StartupEntries, OnlyTheFirstInitializeDerivesTheFactors) {
  ASSERT_EQ(kAtLoad.radToDeg, 0.0f);
  ASSERT_EQ(kAtLoad.degToRad, 0.0f);
  ASSERT_EQ(kAtLoad.startupCounter, 0);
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

// Each case starts from the load values and leaves them behind.
class Selection : public testing::Test {
 protected:
  void SetUp() override { ResetSelection(); }
  void TearDown() override { ResetSelection(); }
};

TEST_F(Selection, LoadValues) {
  EXPECT_EQ(kAtLoad.first, (FloatPoint{0, 20}));
  EXPECT_EQ(kAtLoad.second, (FloatPoint{-20, 0}));
  EXPECT_EQ(kAtLoad.clickPhase, 0);
  EXPECT_EQ(kAtLoad.apex, (FloatPoint{0, 0}));
}

// A newly opened picture is picked afresh: both points and the phase go back
// to their load values; the apex of the last "test" stays.
TEST_F(Selection, ResetPickingRestoresTheLoadValues) {
  PickPoint(120, 100, 278);
  PickPoint(10, 20, 278);
  PickPoint(30, 40, 278);
  Apex = {1, 2};
  ASSERT_NE(FirstPoint, kAtLoad.first);
  ASSERT_NE(SecondPoint, kAtLoad.second);
  ASSERT_NE(ClickPhase, kAtLoad.clickPhase);
  ResetPicking();
  EXPECT_EQ(FirstPoint, kAtLoad.first);
  EXPECT_EQ(SecondPoint, kAtLoad.second);
  EXPECT_EQ(ClickPhase, kAtLoad.clickPhase);
  EXPECT_EQ(Apex, (FloatPoint{1, 2}));
}

TEST_F(Selection, PressesAlternateBetweenTheTwoPoints) {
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

TEST_F(Selection, PressesOffThePictureAreTakenAsTheyCome) {
  PickPoint(-89, 400, 278);  // a captured right press left of and below the image
  EXPECT_EQ(FirstPoint, (FloatPoint{-89, -122}));
  PickPoint(20000, -20000, 278);
  EXPECT_EQ(SecondPoint, (FloatPoint{20000, 20278}));
  EXPECT_EQ(ClickPhase, 0);
}

}  // namespace
