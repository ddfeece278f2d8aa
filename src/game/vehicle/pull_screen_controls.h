#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace fp {

class UISlider;

// The thumb of a touch slider on the pull screen. While it is not pressed the
// slider springs back to 0 (throttle off; for the clutch slider, pedal down), unless
// spring_back is off.
class Slider : public Component {
 public:
  Ref<UISlider> slider;  // the slider this thumb moves; its own object's or a parent's
  bool pressed = false;  // the thumb is touched, as its press events say
  bool held = false;     // the thumb was pressed in the last frame's step
  // Let go, the slider falls back to 0 (a phone); off, it stays where it was left (a mouse).
  bool spring_back = true;

  // The thumb's press event: down when a finger lands on the slider, up when it lifts.
  void OnPress(bool isDown);

  void Awake() override;
  void Update() override;
};

// A button that starts the pull over: every press event, down or up, reloads the scene.
class Reset : public Component {
 public:
  void OnPress(bool isDown);
  // A UIButton on the same object that has no action of its own gets this one.
  void Awake() override;
};

// Slow motion for the whole game.
class SlowmoToggler : public Component {
 public:
  // A quarter of normal speed when set, normal speed when not.
  void Slowmo(bool slowmo);
  // A UIToggle on the same object that has no action of its own switches slow motion.
  void Awake() override;
};

}  // namespace fp
