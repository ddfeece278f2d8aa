/*
 * Times wheelspin against the sled's gain: a foot gained since the last mark moves the mark and
 * restarts the ten seconds, so slow but steady progress keeps a pull going.
 */
#include "game/pull/progress_watch.h"

#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include <cmath>

namespace fp {
namespace {

constexpr float kTurningRim = 1;  // m/s of rim speed

}  // namespace

bool ProgressWatch::Step(float sled_z, bool spinning, float frame_time) {
  if (!spinning) {
    Reset();
    return false;
  }
  if (!watching_ || sled_z - from_z_ >= kMinProgress) {
    watching_ = true;
    from_z_ = sled_z;
    timer_ = 0;
    return false;
  }
  timer_ += frame_time;
  return timer_ >= kWindow;
}

void ProgressWatch::Reset() {
  // from_z_ may stay stale: with watching_ cleared, the next spinning frame takes a new mark.
  watching_ = false;
  timer_ = 0;
}

bool WheelsSpinning(const Drivetrain& dt) {
  if (dt.poweredWheels.empty()) return false;
  float rim = 0;
  for (const Wheel* wheel : dt.poweredWheels)
    if (wheel) rim += std::abs(wheel->angularVelocity) * wheel->radius;
  rim /= static_cast<float>(dt.poweredWheels.size());
  return rim > kTurningRim;
}

}  // namespace fp
