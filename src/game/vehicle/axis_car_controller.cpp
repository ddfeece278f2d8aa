#include "game/vehicle/axis_car_controller.h"

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/vehicle/drivetrain.h"

#include <algorithm>
#include <iterator>

namespace fp {
namespace {

// Normalizing has to come before squaring: an axis resting at -1 becomes 0 and stays 0, while
// squaring -1 first would give full travel.
float Shape(float v, bool normalize, bool exponential) {
  if (normalize) v = (v + 1) * 0.5f;
  if (exponential) v = v * v;
  return v;
}

// The positions of the H-pattern lever, in gear index order from reverse.
constexpr const char* kLeverPositions[] = {"reverse", "neutral", "first", "second",
                                           "third",   "fourth",  "fifth", "sixth"};

}  // namespace

void AxisCarController::GetInput(float& throttle_input, float& brake_input, float& steer_input,
                                 float& handbrake_input, float& clutch_input,
                                 bool& start_engine_input, int& targetGear) {
  throttle_input =
      Shape(Input::GetAxisRaw(throttleAxis), normalizeThrottleInput, exponentialThrottleInput);
  brake_input = Shape(Input::GetAxisRaw(brakeAxis), normalizeBrakesInput, exponentialBrakesInput);
  steer_input = Input::GetAxisRaw(steerAxis);
  handbrake_input = Input::GetAxisRaw(handbrakeAxis);
  clutch_input =
      Shape(Input::GetAxisRaw("ClutchJoystick"), normalizeClutchInput, exponentialClutchInput);
  start_engine_input = Input::GetButton(startEngineButton);

  if (!drivetrain) return;
  const Drivetrain& d = *drivetrain;
  targetGear = d.gear;
  // A press while a shift is under way counts from the gear being taken and waits for the
  // shift to end: a player tapping the key three times from first ends in fourth.
  if (queued_gear_ >= 0 && !d.changingGear) {
    targetGear = queued_gear_;
    queued_gear_ = -1;
  }
  const int from = d.changingGear ? (queued_gear_ >= 0 ? queued_gear_ : d.nextGear) : targetGear;
  int wanted = from;
  if (Input::GetButtonDown(shiftUpButton)) ++wanted;
  if (Input::GetButtonDown(shiftDownButton)) --wanted;
  wanted = std::clamp(wanted, 0, static_cast<int>(d.gearRatios.size()) - 1);
  if (wanted != from) {
    if (d.changingGear) {
      queued_gear_ = wanted;
    } else {
      targetGear = wanted;
    }
  }
  if (drivetrain->shifter) {
    queued_gear_ = -1;
    targetGear = 1;  // no lever position held: neutral
    for (int gear = 0; gear < static_cast<int>(std::size(kLeverPositions)); ++gear) {
      if (Input::GetButton(kLeverPositions[gear])) {
        targetGear = gear;
        break;
      }
    }
  }
}

float AxisCarController::ClutchKeyValue() const {
  return Input::GetAxisRaw(clutchAxis);
}

void AxisCarController::Update() {
  FrameStep(Time::deltaTime);
}

void AxisCarController::FixedUpdate() {
  PhysicsStep(Time::fixedDeltaTime);
}

}  // namespace fp
