#pragma once

#include "engine/core/object.h"
#include "game/vehicle/car_controller.h"

namespace fp {

class UIPanel;

// An on-screen button: its picture and the picture's opacity held and released.
struct TouchButton {
  Ref<UIPanel> texture;  // the picture; a button without one cannot be touched
  float alphaButtonDown = 0.2f;
  float alphaButtonReleased = 0.3f;
};

// Driver input from on-screen buttons and device tilt: held buttons for
// throttle, brake and handbrake, tapped buttons for the gears, tilt to steer.
class MobileCarController : public CarController {
 public:
  TouchButton throttleButton;
  TouchButton brakeButton;
  TouchButton handbrakeButton;
  TouchButton gearUpButton;
  TouchButton gearDownButton;

  void GetInput(float& throttleInput, float& brakeInput, float& steerInput, float& handbrakeInput,
                float& clutchInput, bool& startEngineInput, int& targetGear) override;

  void Update() override;
  void FixedUpdate() override;
};

}  // namespace fp
