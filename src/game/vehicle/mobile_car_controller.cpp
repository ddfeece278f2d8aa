/*
 * Turns touches on five on-screen buttons and the sideways tilt of the device into driver inputs.
 * The pedals and handbrake are all or nothing and stay on while a finger rests on them, whereas a
 * gear button counts only as a touch begins. The gear request starts from the drivetrain's current
 * gear.
 */
#include "game/vehicle/mobile_car_controller.h"

#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/widgets.h"
#include "game/vehicle/drivetrain.h"

#include <algorithm>

namespace fp {
namespace {

// A touch works a button when it lies on the button's picture.
bool Touches(const TouchButton& button, const Touch& touch) {
  const UIPanel* picture = button.texture.get();
  if (!picture) return false;
  const Rect r = picture->ScreenRect();
  // Touches count from the bottom-left corner, the GUI from the top-left.
  const float x = touch.position.x;
  const float y = static_cast<float>(Screen::height) - touch.position.y;
  // The edges count as inside, so a touch on a border shared by two buttons works both.
  return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

void ShowState(const TouchButton& button, bool down) {
  if (UIPanel* picture = button.texture.get())
    picture->background.a = down ? button.alphaButtonDown : button.alphaButtonReleased;
}

}  // namespace

void MobileCarController::GetInput(float& throttle_input, float& brake_input, float& steer_input,
                                   float& handbrake_input, float& clutch_input,
                                   bool& start_engine_input, int& targetGear) {
  clutch_input = 0;
  start_engine_input = false;
  // A y reading of -0.3 steers 0.3; anything beyond 1 either way is full lock.
  steer_input = std::clamp(-Input::acceleration().y, -1.0f, 1.0f);
  throttle_input = brake_input = handbrake_input = 0;
  bool throttle_held = false, brake_held = false, handbrake_held = false;
  bool gear_up = false, gear_down = false;
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch touch = Input::GetTouch(i);
    // A lifted finger is still listed with an end phase; skipping it releases the pedal at once.
    if (touch.phase != TouchPhase::ended && touch.phase != TouchPhase::canceled) {
      throttle_held = throttle_held || Touches(throttleButton, touch);
      brake_held = brake_held || Touches(brakeButton, touch);
      handbrake_held = handbrake_held || Touches(handbrakeButton, touch);
    }
    if (touch.phase == TouchPhase::began) {
      gear_up = gear_up || Touches(gearUpButton, touch);
      gear_down = gear_down || Touches(gearDownButton, touch);
    }
  }
  if (throttle_held) throttle_input = 1;
  if (brake_held) brake_input = 1;
  if (handbrake_held) handbrake_input = 1;
  ShowState(throttleButton, throttle_held);
  ShowState(brakeButton, brake_held);
  ShowState(handbrakeButton, handbrake_held);
  ShowState(gearUpButton, gear_up);
  ShowState(gearDownButton, gear_down);

  // Without a drivetrain targetGear keeps the caller's value, though the pictures above still
  // respond.
  if (!drivetrain) return;
  targetGear = drivetrain->gear;
  // Pressing both buttons cancels out. No range check here: from index 6 of seven ratios this
  // gives 7, which Drivetrain::Shift ignores.
  if (gear_up && !gear_down) targetGear = drivetrain->gear + 1;
  if (gear_down && !gear_up) targetGear = drivetrain->gear - 1;
}

void MobileCarController::Update() {
  FrameStep(Time::deltaTime);
}

void MobileCarController::FixedUpdate() {
  PhysicsStep(Time::fixedDeltaTime);
}

}  // namespace fp
