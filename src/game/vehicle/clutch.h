#pragma once

namespace fp {

// The friction clutch between engine and gearbox: a plain record the drivetrain
// owns. It passes whatever impulse would bring both sides to one speed in a
// step, up to what its position and capacity allow; beyond that it slips.
class Clutch {
 public:
  // Params
  float maxTorque = 0;  // capacity with the clutch fully engaged, N m

  // State
  float speedDiff = 0;  // engine minus clutch-side angular velocity at the last coupling, rad/s
  float clutch_position = 0;  // 0 free (pedal down) ... 1 fully engaged (pedal up)
  float impulseLimit = 0;     // largest impulse the last coupling could pass, N m s

  // The impulse passed from engine to drive side this step, N m s. Speeds in
  // rad/s, inertias in kg m^2, impulses in N m s; `ratio` is the total ratio
  // of gear and final drive (drive-side speed times ratio is engine-side speed).
  // A ratio of 0 (neutral) passes nothing.
  float GetDragImpulse(float engine_speed, float drive_speed, float engineInertia,
                       float totalRotationalInertia, float ratio, float wheelImpulse,
                       float engineTorqueImpulse);

  void SetClutchPosition(float value) { clutch_position = value; }
  float GetClutchPosition() const { return clutch_position; }
};

}  // namespace fp
