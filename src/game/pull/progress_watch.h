#pragma once

namespace fp {

class Drivetrain;

// Ends a pull that goes nowhere: the powered wheels spin, yet the sled gains less than
// kMinProgress in kWindow seconds. Time without wheelspin starts the watch over.
class ProgressWatch {
 public:
  static constexpr float kMinProgress = 0.3048f;  // m, one foot
  static constexpr float kWindow = 10;            // s of wheelspin

  // One frame: the sled's position along the lane (m), whether the wheels spin, the frame
  // time (s). True once the pull has spun for a whole window without a foot of progress.
  bool Step(float sled_z, bool spinning, float frame_time);
  void Reset();
  float timer() const { return timer_; }

 private:
  float from_z_ = 0;
  float timer_ = 0;
  bool watching_ = false;
};

// The powered wheels turn, their rims at 1 m/s or more. With the sled standing, they spin:
// the body's own speed is no guide then, as the chain jerks it to and fro.
bool WheelsSpinning(const Drivetrain& dt);

}  // namespace fp
