#include "engine/ui/widgets.h"

#include <algorithm>

#include "engine/core/screen.h"
#include "engine/input/input.h"

namespace fp {
namespace {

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

}  // namespace

Rect UIWidget::ScreenRect() const {
  const float s = Scale();
  return {rect.x * s, rect.y * s, rect.width * s, rect.height * s};
}

bool UIWidget::PointerInside() const {
  const Rect r = ScreenRect();
  const Vector2 p = PointerOnScreen();
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

void UILabel::OnGUI() {
  TextStyle scaled = style;
  scaled.size *= Scale();
  GUI::Label(ScreenRect(), text, scaled);
}

void UIPanel::OnGUI() { GUI::Box(ScreenRect(), background); }

void UIButton::Press() {
  ++timesPressed;
  if (onClick) onClick();
}

void UIButton::Update() {
  if (ScriptClicked(gameObject().name()) || (PointerWentDown() && PointerInside())) Press();
}

void UIButton::OnGUI() {
  const Rect r = ScreenRect();
  GUI::Box(r, background);
  TextStyle scaled = style;
  scaled.size *= Scale();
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
  GUI::Box(r, {0.1f, 0.1f, 0.1f, 0.6f});
  const float span = maxValue - minValue;
  const float t = span != 0 ? (value_ - minValue) / span : 0;
  if (r.height > r.width) {
    GUI::Box({r.x, r.y + r.height * (1 - t), r.width, r.height * t}, {0.95f, 0.75f, 0.2f, 0.9f});
  } else {
    GUI::Box({r.x, r.y, r.width * t, r.height}, {0.95f, 0.75f, 0.2f, 0.9f});
  }
}

void UIToggle::Set(bool on) {
  if (on == value) return;
  value = on;
  if (onValueChanged) onValueChanged(value);
}

void UIToggle::Update() {
  if (ScriptClicked(gameObject().name()) || (PointerWentDown() && PointerInside())) Set(!value);
}

void UIToggle::OnGUI() {
  const Rect r = ScreenRect();
  GUI::Box({r.x, r.y, r.height, r.height}, value ? Color{0.95f, 0.75f, 0.2f, 1} : Color{0.2f, 0.2f, 0.2f, 0.8f});
  TextStyle style;
  style.size = 18 * Scale();
  GUI::Label({r.x + r.height * 1.3f, r.y, r.width - r.height * 1.3f, r.height}, label, style);
}

void UIProgressBar::OnGUI() {
  const Rect r = ScreenRect();
  GUI::Box(r, {0.1f, 0.1f, 0.1f, 0.6f});
  GUI::Box({r.x, r.y, r.width * std::clamp(value, 0.0f, 1.0f), r.height}, fill);
}

}  // namespace fp
