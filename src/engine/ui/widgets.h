#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/texture.h"
#include "engine/ui/gui.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// Widgets are components on objects of their own: showing or hiding one is
// activating or deactivating its object, and everything a player would read
// or set is a plain field that headless tests read too.
//
// Layout: rects are in the pixels of a 1920x1080 reference screen. The real
// screen shows that frame as large as fits whole: scaled by its height when it
// is 16:9 or wider (a 19.5:9 phone), by its width when it is narrower (a 4:3
// tablet). The room left over on the long side goes to the anchors: a widget
// keeps its reference distance to the edge or centre its anchor names.
class UIWidget : public Component {
 public:
  static constexpr float kReferenceWidth = 1920;
  static constexpr float kReferenceHeight = 1080;

  enum class Anchor {
    top_left,
    top,
    top_right,
    left,
    center,
    right,
    bottom_left,
    bottom,
    bottom_right
  };

  Rect rect{0, 0, 150, 45};
  Anchor anchor = Anchor::top_left;
  // Multiplies the alpha of everything the widget draws, so a tween can fade it.
  float alpha = 1;
  // GUI depth of what the widget draws: lower depths lie on top of higher ones.
  int depth = 0;

  // Screen pixels per reference pixel.
  static float Scale();
  // A rect of the reference frame, placed on the screen by an anchor.
  static Rect ToScreen(Rect reference, Anchor anchor);
  Rect ScreenRect() const { return ToScreen(rect, anchor); }
  // Does the pointer (mouse or first touch) lie inside this widget this frame?
  bool PointerInside() const;

 protected:
  Color Faded(Color color) const { return {color.r, color.g, color.b, color.a * alpha}; }
  // The style with its size in screen pixels and its colours faded.
  TextStyle OnScreen(const TextStyle& style) const;
};

// Lines split at "\n" are laid out one under the other, each aligned on its own.
class UILabel : public UIWidget {
 public:
  std::string text;
  TextStyle style;
  void OnGUI() override;
};

// A filled rectangle, optionally rounded, outlined, shaded top to bottom or showing an image.
class UIPanel : public UIWidget {
 public:
  Color background{0, 0, 0, 0.55f};
  // When its alpha is above 0 a square-cornered panel shades from `background` at the top to
  // this; a rounded one stays flat.
  Color backgroundBottom{0, 0, 0, 0};
  float cornerRadius = 0;  // reference pixels
  Color outline{0, 0, 0, 0};
  float outlineWidth = 0;  // reference pixels
  // Drawn over the fill, stretched to the rect and tinted by `imageTint`.
  TextureRef image;
  Color imageTint{1, 1, 1, 1};
  void OnGUI() override;
};

// A panel made to show an image: no fill of its own, the image at full colour.
class UISprite : public UIPanel {
 public:
  UISprite() { background = {0, 0, 0, 0}; }
};

// A button goes down when the pointer goes down inside it and comes up when the pointer is
// released; it is clicked if it comes up with the pointer still inside. A scripted click on
// its object's name goes down, comes up and clicks in one frame.
class UIButton : public UIWidget {
 public:
  std::string label;
  TextStyle style;
  Color background{0.15f, 0.15f, 0.18f, 0.85f};
  Color pressedBackground{0, 0, 0, 0};  // alpha 0: the background darkened
  float cornerRadius = 0;               // reference pixels
  Color outline{0, 0, 0, 0};
  float outlineWidth = 0;  // reference pixels
  std::function<void()> onClick;
  // Fired with true as the button goes down and false as it comes up, inside or not, so hold
  // controls such as pedals can follow it.
  std::function<void(bool is_down)> onPress;
  int timesPressed = 0;

  bool isDown() const { return down_; }
  // Clicks the button: counts the press and calls onClick.
  void Press();
  // Puts the button down or up as a pointer would, firing onPress; it does not click.
  void SetDown(bool down);
  void Update() override;
  void OnGUI() override;
  void OnDisable() override;

 private:
  bool down_ = false;
};

// A value dragged along a track, horizontally or vertically (bottom to top, like a pedal).
// The thumb is a button on a child object named "Thumb", made when the slider wakes; it goes
// down whenever the pointer goes down anywhere on the slider and comes up when the pointer is
// released, so a component reading the thumb's press (the pull's pedal spring) sees the finger.
class UISlider : public UIWidget {
 public:
  enum class Direction { automatic, horizontal, vertical };  // automatic: along the longer side
  float minValue = 0;
  float maxValue = 1;
  Direction direction = Direction::automatic;
  float thumbLength = 0;  // along the track, reference pixels; 0: the track's breadth
  Color track{0.06f, 0.07f, 0.09f, 0.75f};
  Color fill{0.98f, 0.72f, 0.12f, 0.95f};
  float cornerRadius = 0;  // reference pixels
  std::function<void(float)> onValueChanged;
  Ref<UIButton> thumb;

  float value() const { return value_; }
  // The value's share of the range, 0 to 1.
  float normalizedValue() const;
  void SetValue(float value);
  bool vertical() const;
  bool dragging() const { return dragging_; }
  // The thumb, made now if the slider has not woken yet (it was built under a hidden parent).
  UIButton* EnsureThumb();
  void Awake() override { EnsureThumb(); }
  void Update() override;
  void LateUpdate() override { PlaceThumb(); }
  void OnGUI() override;

 private:
  void PlaceThumb();
  float value_ = 0;
  bool dragging_ = false;
};

// Toggles sharing a non-zero group are radio buttons: turning one on turns the others of the
// group off, anywhere in the scene, and clicking the one that is on leaves it on.
class UIToggle : public UIWidget {
 public:
  std::string label;
  bool value = false;
  int group = 0;
  TextStyle style{.size = 36};
  Color onColor{0.98f, 0.72f, 0.12f, 1};
  Color offColor{0.2f, 0.22f, 0.26f, 0.9f};
  // A press on a group member that is already on reports it again. For tabs whose choice other
  // controls can clear while the tab stays lit.
  bool pressRefires = false;
  std::function<void(bool)> onValueChanged;
  void Set(bool on);
  // What a click, a script's click or Return on the focused toggle does: a plain toggle flips,
  // a group member turns on.
  void Press();
  void Update() override;
  void OnGUI() override;
};

class UIProgressBar : public UIWidget {
 public:
  float value = 0;        // 0..1
  bool vertical = false;  // fills bottom to top
  Color background{0.1f, 0.1f, 0.1f, 0.6f};
  Color fill{0.95f, 0.75f, 0.2f, 1};
  float cornerRadius = 0;  // reference pixels
  void OnGUI() override;
};

// The face of a round gauge in its rect: a dark disc, a scale swept clockwise from
// `zeroAngle` over `sweep` degrees (angles clockwise from straight up) with ticks and
// numbers, a red band at the top end, a caption and a unit.
class UIDial : public UIWidget {
 public:
  float zeroAngle = -135;
  float sweep = 270;
  float fullScale = 100;    // the value at the end of the sweep
  int majorTicks = 10;      // divisions of the sweep, each numbered
  int minorPerMajor = 2;    // divisions of each major division
  float numberDivisor = 1;  // numbers are value / divisor ("x1000 rpm" shows 0..9)
  float redFrom = 1;        // share of the scale where the red band starts; 1: none
  std::string caption;      // big, under the centre ("RPM")
  std::string unit;         // small, under the caption ("x1000")
  Color face{0.07f, 0.08f, 0.1f, 0.92f};
  Color rim{0.72f, 0.74f, 0.78f, 1};
  Color ticks{0.92f, 0.93f, 0.95f, 1};
  Color red{0.9f, 0.16f, 0.12f, 1};
  Color accent{0.98f, 0.72f, 0.12f, 1};
  void OnGUI() override;

 private:
  // The scale's numbers as text, made again only when the scale changes; a dial is
  // drawn every frame and its numbers almost never change.
  struct Numbers {
    float fullScale = 0, numberDivisor = 0;
    int divisions = -1, minorPerMajor = 0;
    std::vector<std::string> texts;  // one per major tick, in order
  };
  Numbers numbers_;
};

// A needle over a dial. It turns with its object's local rotation about z, as a needle object
// in the scene would: a negative turn about z is clockwise on the screen, and a turn of 0
// points at `zeroAngle` (clockwise from straight up). The pivot is the centre of the rect.
class UINeedle : public UIWidget {
 public:
  float zeroAngle = -135;
  float length = 0.4f;   // share of the rect's smaller side, from the pivot to the tip
  float tail = 0.08f;    // share behind the pivot
  float width = 0.035f;  // share at the root
  Color color{0.98f, 0.3f, 0.12f, 1};
  Color hub{0.2f, 0.21f, 0.24f, 1};

  // Clockwise turn on the screen from the zero mark, in (-45, 315] degrees, read from the
  // object's local rotation.
  float Turn() const;
  // Where the tip is drawn this frame, in screen pixels.
  Vector2 TipOnScreen() const;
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

// A finger for scripts and tests, working widgets found by their object's name (active
// objects only). Points are shares of the widget's rect: {0, 0} its top-left corner, {1, 1}
// its bottom-right. Each call sets finger 0 for the next frame; false when no widget of that
// name is shown.
namespace ui_pointer {
bool PressOn(std::string_view name, Vector2 at = {0.5f, 0.5f});
bool DragTo(std::string_view name, Vector2 at);
void Release();
// The screen point (pixels from the bottom-left, like touches) of a share of a widget's rect.
bool PointOn(std::string_view name, Vector2 at, Vector2& pixels);
}  // namespace ui_pointer

}  // namespace fp

#include "engine/core/scene.h"

namespace fp {
template <typename T>
T* AddWidget(GameObject& parent, std::string name, Rect rect) {
  GameObject* object =
      SceneManager::GetActiveScene().CreateGameObject(std::move(name), &parent.transform());
  T* widget = object->AddComponent<T>();
  widget->rect = rect;
  return widget;
}
}  // namespace fp
