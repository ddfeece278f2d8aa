#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>

namespace fp {

class Drivetrain;
class Rigidbody;

// An optional sideways wander of a vehicle and its sled: once rolling, both are
// moved across the lane by the steering input, pushed one way at random when the
// pull has a drift direction.
class Driving : public Component {
 public:
  Ref<Rigidbody> sled;  // the body of the sled
  Ref<Drivetrain> dt;   // taken from its own object at start-up
  std::string steerAxis = "Horizontal";
  float steerInput = 0;  // -1..1
  float num1 = 0;        // drift direction: -1, 0 or +1
  float num2 = 0;        // the last drift factor

  void Start() override;
  void FixedUpdate() override;

 private:
  float sideways_speed_ = 0;  // m/s along x
};

}  // namespace fp
