#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/gui.h"

namespace fp {

// Widgets are components on objects of their own: showing or hiding one is
// activating or deactivating its object, and everything a player would read
// or set is a plain field that headless tests read too. Rectangles are in the
// pixels of a 1280x720 screen and scale with the real screen height.
class UIWidget : public Component {
 public:
  // The part of the screen a rect keeps its distance to when the screen is wider or narrower
  // than 16:9. Rects are laid out in the 1280x720 frame whatever the anchor; at 16:9 every
  // anchor gives the same place. Because the scale follows the screen height, the vertical
  // part of an anchor never moves a rect; it says what the layout means.
  enum class Anchor { top_left, top, top_right, left, center, right, bottom_left, bottom, bottom_right };

  Rect rect{0, 0, 100, 30};
  Anchor anchor = Anchor::top_left;
  // Multiplies the alpha of everything the widget draws, so a tween can fade it.
  float alpha = 1;

  Rect ScreenRect() const;
  // Does the pointer (mouse or first touch) lie inside this widget this frame?
  bool PointerInside() const;

 protected:
  Color Faded(Color color) const { return {color.r, color.g, color.b, color.a * alpha}; }
};

// Lines split at "\n" are laid out one under the other, each aligned on its own.
class UILabel : public UIWidget {
 public:
  std::string text;
  TextStyle style;
  void OnGUI() override;
};

class UIPanel : public UIWidget {
 public:
  Color background{0, 0, 0, 0.55f};
  float cornerRadius = 0;  // reference pixels
  void OnGUI() override;
};

// A button goes down when the pointer goes down inside it and comes up when the pointer is
// released; it is clicked if it comes up with the pointer still inside. A scripted click on
// its object's name goes down, comes up and clicks in one frame.
class UIButton : public UIWidget {
 public:
  std::string label;
  TextStyle style;
  Color background{0.15f, 0.15f, 0.18f, 0.85f};
  std::function<void()> onClick;
  // Fired with true as the button goes down and false as it comes up, inside or not, so hold
  // controls such as pedals can follow it.
  std::function<void(bool is_down)> onPress;
  int timesPressed = 0;

  bool isDown() const { return down_; }
  // Clicks the button: counts the press and calls onClick.
  void Press();
  void Update() override;
  void OnGUI() override;
  void OnDisable() override;

 private:
  void SetDown(bool down);
  bool down_ = false;
};

class UISlider : public UIWidget {
 public:
  float minValue = 0;
  float maxValue = 1;
  std::function<void(float)> onValueChanged;

  float value() const { return value_; }
  void SetValue(float value);
  void Update() override;
  void OnGUI() override;

 private:
  float value_ = 0;
};

// Toggles sharing a non-zero group are radio buttons: turning one on turns the others of the
// group off, anywhere in the scene, and clicking the one that is on leaves it on.
class UIToggle : public UIWidget {
 public:
  std::string label;
  bool value = false;
  int group = 0;
  std::function<void(bool)> onValueChanged;
  void Set(bool on);
  void Update() override;
  void OnGUI() override;
};

class UIProgressBar : public UIWidget {
 public:
  float value = 0;  // 0..1
  Color fill{0.95f, 0.75f, 0.2f, 1};
  void OnGUI() override;
};

// Tweens play on Time::unscaledDeltaTime, so menus still fade and slide while the game is
// paused with a time scale of zero. Reversing mid-way runs back from where the tween is.
class Tween : public Component {
 public:
  float duration = 0.25f;  // s, from one end to the other

  void PlayForward();
  void PlayReverse();
  bool isPlaying() const { return playing_; }
  // How far from the start the tween is, 0..1.
  float factor() const { return factor_; }
  // Jumps to an end without playing.
  void SetFactor(float factor);
  void Update() override;

 protected:
  virtual void Apply(float factor) = 0;

 private:
  float factor_ = 0;
  bool forward_ = true;
  bool playing_ = false;
};

// Fades the widget on the same object.
class TweenAlpha : public Tween {
 public:
  float from = 0;
  float to = 1;

 protected:
  void Apply(float factor) override;
};

// Moves the rect of the widget on the same object; from and to are its x and y in reference
// pixels.
class TweenPosition : public Tween {
 public:
  Vector2 from{0, 0};
  Vector2 to{0, 0};

 protected:
  void Apply(float factor) override;
};

// Adds a widget of type T on a new child object named `name`.
template <typename T>
T* AddWidget(GameObject& parent, std::string name, Rect rect);

}  // namespace fp

#include "engine/core/scene.h"

namespace fp {
template <typename T>
T* AddWidget(GameObject& parent, std::string name, Rect rect) {
  GameObject* object = SceneManager::GetActiveScene().CreateGameObject(std::move(name),
                                                                       &parent.transform());
  T* widget = object->AddComponent<T>();
  widget->rect = rect;
  return widget;
}
}  // namespace fp
