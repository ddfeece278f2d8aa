#pragma once

#include "game/vehicle/car_controller.h"

#include <string>

namespace fp {

// Driver input from the named input axes and buttons: keys, a game controller,
// and, through the pull screen's sliders, touch play. The variant every pulling
// vehicle uses.
class AxisCarController : public CarController {
 public:
  std::string throttleAxis = "Throttle";
  std::string brakeAxis = "Brake";
  std::string steerAxis = "Horizontal";
  std::string handbrakeAxis = "Handbrake";
  std::string clutchAxis = "Clutch";  // the clutch key, read by the input step
  std::string shiftUpButton = "ShiftUp";
  std::string shiftDownButton = "ShiftDown";
  std::string startEngineButton = "StartEngine";

  // A controller axis that rests at -1 is moved to 0..1; a squared value gives
  // finer control near rest.
  bool normalizeThrottleInput = false;
  bool exponentialThrottleInput = false;
  bool normalizeBrakesInput = false;
  bool exponentialBrakesInput = false;
  bool normalizeClutchInput = false;
  bool exponentialClutchInput = false;

  void GetInput(float& throttleInput, float& brakeInput, float& steerInput, float& handbrakeInput,
                float& clutchInput, bool& startEngineInput, int& targetGear) override;

  void Update() override;
  void FixedUpdate() override;

 protected:
  float ClutchKeyValue() const override;

 private:
  int queued_gear_ = -1;  // a gear asked for during a shift, taken once it ends
};

}  // namespace fp
