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
  Rect rect{0, 0, 100, 30};
  Rect ScreenRect() const;
  // Does the pointer (mouse or first touch) lie inside this widget this frame?
  bool PointerInside() const;
};

class UILabel : public UIWidget {
 public:
  std::string text;
  TextStyle style;
  void OnGUI() override;
};

class UIPanel : public UIWidget {
 public:
  Color background{0, 0, 0, 0.55f};
  void OnGUI() override;
};

// A button is pressed by a click or tap inside it, or by a scripted click on
// its object's name.
class UIButton : public UIWidget {
 public:
  std::string label;
  TextStyle style;
  Color background{0.15f, 0.15f, 0.18f, 0.85f};
  std::function<void()> onClick;
  int timesPressed = 0;

  void Press();
  void Update() override;
  void OnGUI() override;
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

class UIToggle : public UIWidget {
 public:
  std::string label;
  bool value = false;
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
