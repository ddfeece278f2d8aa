/*
 * Advances the game clock once per frame and turns scaled time into whole physics steps.
 * BeginFrame caps the real frame time, sums it in doubles and copies the float times from those
 * sums.
 */
#include "engine/core/time.h"

#include <algorithm>
#include <cmath>

namespace fp {

void Time::Reset() {
  deltaTime = unscaledDeltaTime = 0;
  fixedDeltaTime = 0.02f;
  time = unscaledTime = fixedTime = 0;
  timeAsDouble = unscaledTimeAsDouble = fixedTimeAsDouble = 0;
  timeScale = 1;
  maximumDeltaTime = 0.5f;
  frameCount = 0;
  inFixedTimeStep = false;
}

void Time::BeginFrame(float real_frame_time) {
  const float capped = std::clamp(real_frame_time, 0.0f, maximumDeltaTime);
  ++frameCount;
  unscaledDeltaTime = capped;
  deltaTime = capped * std::max(timeScale, 0.0f);
  unscaledTimeAsDouble += capped;
  timeAsDouble += deltaTime;
  unscaledTime = static_cast<float>(unscaledTimeAsDouble);
  time = static_cast<float>(timeAsDouble);
}

int FixedStepClock::Advance(double scaled_dt, double step, double max_frame_time) {
  if (step <= 0) return 0;
  carried_ += std::max(scaled_dt, 0.0);
  // A little slack so that a frame of exactly n steps is not cut by rounding.
  const double eps = step * 1e-6;
  // A 0.5 s cap with a 0.02 s step allows 25 + 1 = 26 steps; the extra one leaves room for carried
  // time.
  const int max_steps = static_cast<int>(std::ceil(max_frame_time / step - 1e-6)) + 1;
  int steps = static_cast<int>(std::floor((carried_ + eps) / step));
  if (steps > max_steps) {
    steps = max_steps;
    carried_ = 0;
    return steps;
  }
  // The slack can grant a step not quite filled, which would leave a tiny negative remainder.
  carried_ = std::max(carried_ - steps * step, 0.0);
  return steps;
}

}  // namespace fp
