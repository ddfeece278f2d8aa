#include "game/vehicle/clutch.h"

#include "engine/core/time.h"

#include <algorithm>

namespace fp {

float Clutch::GetDragImpulse(float engine_speed, float drive_speed, float engineInertia,
                             float totalRotationalInertia, float ratio, float wheelImpulse,
                             float engineTorqueImpulse) {
  const float dt = Time::fixedDeltaTime;
  impulseLimit = std::max(clutch_position * maxTorque * dt, 0.0f);
  speedDiff = engine_speed - drive_speed;
  if (ratio == 0) return 0;
  // The drive side's inertia as the engine feels it through the gears.
  const float drive_inertia = totalRotationalInertia / (ratio * ratio);
  const float inertia_sum = drive_inertia + engineInertia;
  if (inertia_sum <= 0) return 0;
  // The impulse that would leave engine and drive side at one speed after this step.
  const float locking =
      (drive_inertia * engineTorqueImpulse + speedDiff * drive_inertia * engineInertia -
       (wheelImpulse / ratio) * engineInertia) /
      inertia_sum;
  return std::clamp(locking, -impulseLimit, impulseLimit);
}

}  // namespace fp
