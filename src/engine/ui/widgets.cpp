#include "engine/ui/widgets.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace fp {
namespace {

constexpr float kReferenceWidth = 1280;
constexpr float kReferenceHeight = 720;

float Scale() { return static_cast<float>(Screen::height) / kReferenceHeight; }

bool ScriptClicked(const std::string& name) {
  const auto& clicked = Input::ClickedObjects();
  return std::find(clicked.begin(), clicked.end(), name) != clicked.end();
}

// The pointer in GUI coordinates (top-left origin).
Vector2 PointerOnScreen() {
  Vector2 p = Input::touchCount() > 0 ? Input::GetTouch(0).position : Input::mousePosition();
  return {p.x, static_cast<float>(Screen::height) - p.y};
}

bool PointerWentDown() {
  return Input::GetMouseButtonDown(0) ||
         (Input::touchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::began);
}

bool PointerHeld() {
  return Input::GetMouseButton(0) ||
         (Input::touchCount() > 0 && Input::GetTouch(0).phase != TouchPhase::ended &&
          Input::GetTouch(0).phase != TouchPhase::canceled);
}

// The pointer is no longer down: the button was released, or the finger lifted.
bool PointerReleased() {
  return !Input::GetMouseButton(0) &&
         (Input::touchCount() == 0 || Input::GetTouch(0).phase == TouchPhase::ended ||
          Input::GetTouch(0).phase == TouchPhase::canceled);
}

// 0 for the left edge, 0.5 for the centre, 1 for the right edge.
float HorizontalPlace(UIWidget::Anchor anchor) {
  switch (anchor) {
    case UIWidget::Anchor::top:
    case UIWidget::Anchor::center:
    case UIWidget::Anchor::bottom:
      return 0.5f;
    case UIWidget::Anchor::top_right:
    case UIWidget::Anchor::right:
    case UIWidget::Anchor::bottom_right:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

Rect UIWidget::ScreenRect() const {
  const float s = Scale();
  // The screen's width in reference pixels; what it has more or less than 1280 shifts the
  // rect by the share of the anchor's place across the screen.
  const float reference_width = static_cast<float>(Screen::width) / s;
  const float x = rect.x + (reference_width - kReferenceWidth) * HorizontalPlace(anchor);
  return {x * s, rect.y * s, rect.width * s, rect.height * s};
}

bool UIWidget::PointerInside() const {
  const Rect r = ScreenRect();
  const Vector2 p = PointerOnScreen();
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

void UILabel::OnGUI() {
  TextStyle scaled = style;
  scaled.size *= Scale();
  scaled.color = Faded(scaled.color);
  scaled.effectColor = Faded(scaled.effectColor);
  GUI::Label(ScreenRect(), text, scaled);
}

void UIPanel::OnGUI() { GUI::Box(ScreenRect(), Faded(background), cornerRadius * Scale()); }

void UIButton::Press() {
  ++timesPressed;
  if (onClick) onClick();
}

void UIButton::SetDown(bool down) {
  if (down == down_) return;
  down_ = down;
  if (onPress) onPress(down);
}

void UIButton::Update() {
  if (ScriptClicked(gameObject().name())) {
    SetDown(true);
    SetDown(false);
    Press();
    return;
  }
  if (!down_) {
    if (PointerWentDown() && PointerInside()) SetDown(true);
    return;
  }
  if (PointerReleased()) {
    // Read inside before letting go: a lifted finger still reports where it left the glass.
    const bool inside = PointerInside();
    SetDown(false);
    if (inside) Press();
  }
}

// A hidden button cannot see the release, so it comes up as it goes.
void UIButton::OnDisable() { SetDown(false); }

void UIButton::OnGUI() {
  const Rect r = ScreenRect();
  GUI::Box(r, Faded(background));
  TextStyle scaled = style;
  scaled.size *= Scale();
  scaled.color = Faded(scaled.color);
  scaled.effectColor = Faded(scaled.effectColor);
  scaled.align = TextAlign::center;
  GUI::Label(r, label, scaled);
}

void UISlider::SetValue(float value) {
  const float clamped = std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (clamped == value_) return;
  value_ = clamped;
  if (onValueChanged) onValueChanged(value_);
}

void UISlider::Update() {
  if (!PointerHeld() || !PointerInside()) return;
  const Rect r = ScreenRect();
  // Vertical sliders (taller than wide) run bottom to top, like a pedal.
  float t;
  if (r.height > r.width) {
    t = 1 - (PointerOnScreen().y - r.y) / std::max(r.height, 1.0f);
  } else {
    t = (PointerOnScreen().x - r.x) / std::max(r.width, 1.0f);
  }
  SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

void UISlider::OnGUI() {
  const Rect r = ScreenRect();
  GUI::Box(r, Faded({0.1f, 0.1f, 0.1f, 0.6f}));
  const float span = maxValue - minValue;
  const float t = span != 0 ? (value_ - minValue) / span : 0;
  if (r.height > r.width) {
    GUI::Box({r.x, r.y + r.height * (1 - t), r.width, r.height * t}, Faded({0.95f, 0.75f, 0.2f, 0.9f}));
  } else {
    GUI::Box({r.x, r.y, r.width * t, r.height}, Faded({0.95f, 0.75f, 0.2f, 0.9f}));
  }
}

void UIToggle::Set(bool on) {
  if (on == value) return;
  value = on;
  if (on && group != 0) {
    // Hidden members count too, so a page shown later does not come back with two on.
    for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects())
      for (UIToggle* other : root->GetComponentsInChildren<UIToggle>(true))
        if (other != this && other->group == group) other->Set(false);
  }
  if (onValueChanged) onValueChanged(value);
}

void UIToggle::Update() {
  if (ScriptClicked(gameObject().name()) || (PointerWentDown() && PointerInside()))
    Set(group != 0 || !value);
}

void UIToggle::OnGUI() {
  const Rect r = ScreenRect();
  GUI::Box({r.x, r.y, r.height, r.height},
           Faded(value ? Color{0.95f, 0.75f, 0.2f, 1} : Color{0.2f, 0.2f, 0.2f, 0.8f}));
  TextStyle style;
  style.size = 18 * Scale();
  style.color = Faded(style.color);
  GUI::Label({r.x + r.height * 1.3f, r.y, r.width - r.height * 1.3f, r.height}, label, style);
}

void UIProgressBar::OnGUI() {
  const Rect r = ScreenRect();
  GUI::Box(r, Faded({0.1f, 0.1f, 0.1f, 0.6f}));
  GUI::Box({r.x, r.y, r.width * std::clamp(value, 0.0f, 1.0f), r.height}, Faded(fill));
}

void Tween::PlayForward() {
  forward_ = true;
  playing_ = true;
}

void Tween::PlayReverse() {
  forward_ = false;
  playing_ = true;
}

void Tween::SetFactor(float factor) {
  factor_ = std::clamp(factor, 0.0f, 1.0f);
  playing_ = false;
  Apply(factor_);
}

void Tween::Update() {
  if (!playing_) return;
  const float step = duration > 0 ? Time::unscaledDeltaTime / duration : 1;
  factor_ = std::clamp(factor_ + (forward_ ? step : -step), 0.0f, 1.0f);
  if (factor_ == (forward_ ? 1.0f : 0.0f)) playing_ = false;
  Apply(factor_);
}

void TweenAlpha::Apply(float factor) {
  if (auto* widget = GetComponent<UIWidget>()) widget->alpha = from + (to - from) * factor;
}

void TweenPosition::Apply(float factor) {
  if (auto* widget = GetComponent<UIWidget>()) {
    const Vector2 at = from + (to - from) * factor;
    widget->rect.x = at.x;
    widget->rect.y = at.y;
  }
}

}  // namespace fp
