#pragma once

#include "engine/core/component.h"

namespace fp {

// The driver's input as the vehicle uses it. Pedal convention: clutchInput 1 is
// the pedal on the floor (clutch free), 0 the pedal up (clutch engaged).
class CarController : public Component {
 public:
  float throttleInput = 0;
  float brakeInput = 0;
  float steerInput = 0;
  float handbrakeInput = 0;
  float clutchInput = 0;
  float throttle = 0;
  float brake = 0;
  float steering = 0;
};

}  // namespace fp
