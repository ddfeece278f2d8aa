/*
 * Turns mouse and first-touch input into a slider's pressed state, lets the slider fall back once
 * released, and hooks a button to the scene reload and a toggle to the global time scale.
 */
#include "game/vehicle/pull_screen_controls.h"

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/widgets.h"

#include <algorithm>

namespace fp {
namespace {

// The slider falls by this much of its range per second once let go.
constexpr float kSpringBackRate = 1.5f;
constexpr float kSlowmoTimeScale = 0.25f;

bool PointerWentDown() {
  return Input::GetMouseButtonDown(0) ||
         (Input::touchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::began);
}

bool PointerWentUp() {
  if (Input::GetMouseButtonUp(0)) return true;
  // Touch 0 is read only once a touch is known to exist.
  if (Input::touchCount() == 0) return false;
  const TouchPhase phase = Input::GetTouch(0).phase;
  return phase == TouchPhase::ended || phase == TouchPhase::canceled;
}

}  // namespace

void Slider::OnPress(bool isDown) {
  pressed = isDown;
}

void Slider::Awake() {
  if (!slider) slider = gameObject().GetComponentInParent<UISlider>();
}

void Slider::Update() {
  if (UISlider* s = slider.get()) {
    if (PointerWentDown() && s->PointerInside()) OnPress(true);
    // The pointer's position is not tested here, so a finger that slid off the slider still
    // releases it. Coming after the press check, it also ends a tap that starts and finishes
    // within one frame.
    if (pressed && PointerWentUp()) OnPress(false);
  }
  if (pressed) {
    held = true;
    return;
  }
  held = false;
  if (!spring_back) return;
  // The floor of 0 stops a long frame from overshooting: 0.1 less 1.5 * 0.1 gives 0, not -0.05.
  if (UISlider* s = slider.get())
    s->SetValue(std::max(s->value() - kSpringBackRate * Time::deltaTime, 0.0f));
}

void Reset::OnPress(bool) {
  SceneManager::ReloadScene();
}

void Reset::Awake() {
  if (auto* button = GetComponent<UIButton>(); button && !button->onClick)
    button->onClick = [this] { OnPress(true); };
}

void SlowmoToggler::Slowmo(bool slowmo) {
  Time::timeScale = slowmo ? kSlowmoTimeScale : 1.0f;
}

void SlowmoToggler::Awake() {
  if (auto* toggle = GetComponent<UIToggle>(); toggle && !toggle->onValueChanged)
    toggle->onValueChanged = [this](bool on) { Slowmo(on); };
}

}  // namespace fp
