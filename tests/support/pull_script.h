#pragma once

// A player's pull as scripted input, for the tests that drive a whole pull.
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace fp::test {

// Presses PULL, drives off in first gear raising the clutch slowly with full throttle, and
// keeps the throttle down to the end.
inline InputScript DriveFromNow() {
  const double t = Time::unscaledTimeAsDouble;
  return InputScript()
      .Click(t + 0.2, "PullButton")
      .Press(t + 0.5, "ShiftUp", 0.1)
      .Axis(t + 1.0, "Throttle", 1)
      .Axis(t + 3.5, "Clutch", 1);
}

}  // namespace fp::test
