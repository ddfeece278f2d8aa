#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace fp {

class CarController;

// The pulled vehicle's own behaviour during a pull: its end tests, failures and
// cameras. The pull controller reads its settings and calls its failures.
class VehicleController : public Component {
 public:
  Ref<CarController> acc;        // the vehicle's driver input
  bool auto_clutch = false;      // the clutch engages by itself
  bool is_truck = false;
  float max_lateral_force = 0;   // strength of the sideways drift, read by the pull
  float steering_multiplier = 500;  // strength of brake-steering, read by the wheels
  bool exploded = false;
  bool wheel_broken = false;
  int active_camera = 0;

  void Awake() override;
  void Explosion();
  void BreakWheel();
  // With `first`, only the first camera is used; otherwise the next one.
  void SwitchCameras(bool first);
};

}  // namespace fp
