/*
 * Holds the picked points and the angle factors as globals. The factors stay 0 until the start-up
 * entry has run, so it must come before any code that uses them.
 */
#include "selection.h"

#include "geometry/angle_factors.h"
#include "geometry/press.h"

const float PiValue = SinglePi;
float RadToDegFactor = 0.0f;
float DegToRadFactor = 0.0f;
namespace {
constexpr FloatPoint kLoadFirstPoint{0.0f, 20.0f};
constexpr FloatPoint kLoadSecondPoint{-20.0f, 0.0f};
}  // namespace

FloatPoint FirstPoint = kLoadFirstPoint;
FloatPoint SecondPoint = kLoadSecondPoint;
std::int32_t ClickPhase = 0;
FloatPoint Apex{0.0f, 0.0f};

namespace {
std::int32_t startupCounter = 0;
}

void InitAngleFactors() {
  const AngleFactors f = DeriveAngleFactors(PiValue);
  RadToDegFactor = f.radToDeg;
  DegToRadFactor = f.degToRad;
}

void Initialize() {
  // Tests the count before lowering it: the first call finds 0 and derives the factors, a nested
  // second call finds -1 and skips.
  if (startupCounter-- == 0) InitAngleFactors();
}

void Finalize() { ++startupCounter; }

std::int32_t StartupCounter() { return startupCounter; }

void PickPoint(int X, int Y, int pictureHeight) {
  const FloatPoint p = PointFromPress(X, Y, pictureHeight);
  if (ClickPhase == 0) {
    FirstPoint = p;
  } else {
    SecondPoint = p;
  }
  // Alternates 0 and 1, so a third press replaces the first point again.
  ClickPhase = 1 - ClickPhase;
}

void ResetPicking() {
  FirstPoint = kLoadFirstPoint;
  SecondPoint = kLoadSecondPoint;
  ClickPhase = 0;
}
