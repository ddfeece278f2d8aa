/*
 * Runs and draws the screen widgets. Update methods read the pointer from Input, change a widget's
 * state and call its callbacks; OnGUI methods turn that state into GUI calls, each setting
 * GUI::depth first. Layout is kept in reference pixels, and ToScreen and Scale turn it into real
 * ones. A slider drives its own thumb button, toggles that share a non-zero group switch each
 * other off, and tweens write to the alpha or rect of the widget on their object. The ui_pointer
 * functions put a touch into Input, so widgets respond to it as to a finger.
 */
#include "engine/ui/widgets.h"

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace fp {
namespace {

// Matches by object name alone, without regard to position, so widgets that share a name all
// respond.
bool ScriptClicked(const std::string& name) {
  const auto& clicked = Input::ClickedObjects();
  return std::find(clicked.begin(), clicked.end(), name) != clicked.end();
}

// The pointer in GUI coordinates (top-left origin).
Vector2 PointerOnScreen() {
  // A touch takes precedence over the mouse. Input counts y from the bottom, so on a screen 1080
  // high a pointer at y = 1000 is at 80 here.
  Vector2 p = Input::touchCount() > 0 ? Input::GetTouch(0).position : Input::mousePosition();
  return {p.x, static_cast<float>(Screen::height) - p.y};
}

bool PointerWentDown() {
  return Input::GetMouseButtonDown(0) ||
         (Input::touchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::began);
}

// A finger that has just lifted may still be listed with phase ended or canceled, so the count
// alone does not show that it is down.
bool PointerHeld() {
  return Input::GetMouseButton(0) ||
         (Input::touchCount() > 0 && Input::GetTouch(0).phase != TouchPhase::ended &&
          Input::GetTouch(0).phase != TouchPhase::canceled);
}

// The pointer is no longer down: the button was released, or the finger lifted.
bool PointerReleased() {
  // The exact opposite of PointerHeld; change the two together.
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
    // The left anchors, top_left among them.
    default:
      return 0;
  }
}

// 0 for the top edge, 0.5 for the middle, 1 for the bottom edge.
float VerticalPlace(UIWidget::Anchor anchor) {
  switch (anchor) {
    case UIWidget::Anchor::left:
    case UIWidget::Anchor::center:
    case UIWidget::Anchor::right:
      return 0.5f;
    case UIWidget::Anchor::bottom_left:
    case UIWidget::Anchor::bottom:
    case UIWidget::Anchor::bottom_right:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

// Takes the smaller ratio so that the whole reference frame fits: 2400x1080 gives min(1.25, 1) =
// 1. The floor of 1 pixel keeps the scale above zero, as ToScreen divides by it.
float UIWidget::Scale() {
  const float w = static_cast<float>(std::max(Screen::width, 1));
  const float h = static_cast<float>(std::max(Screen::height, 1));
  return std::min(w / kReferenceWidth, h / kReferenceHeight);
}

// At 2400x1080 the scale is 1 and extra_x is 480, so a rect at x = 100 lands at 100 when anchored
// left, 340 when centred and 580 when anchored right. Sizes are only scaled, never stretched to
// fill the extra room.
Rect UIWidget::ToScreen(Rect reference, Anchor anchor) {
  const float s = Scale();
  // The screen in reference pixels; what it has beyond 1920x1080 shifts the rect by the share
  // of the anchor's place across the screen.
  const float extra_x = static_cast<float>(Screen::width) / s - kReferenceWidth;
  const float extra_y = static_cast<float>(Screen::height) / s - kReferenceHeight;
  const float x = reference.x + extra_x * HorizontalPlace(anchor);
  const float y = reference.y + extra_y * VerticalPlace(anchor);
  return {x * s, y * s, reference.width * s, reference.height * s};
}

// All four edges count as inside. Depth plays no part, so the pointer can be inside several
// overlapping widgets at once.
bool UIWidget::PointerInside() const {
  const Rect r = ScreenRect();
  const Vector2 p = PointerOnScreen();
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// Works on a copy, leaving the widget's style in reference units. The effect colour is faded too,
// so a shadow disappears together with its text.
TextStyle UIWidget::OnScreen(const TextStyle& style) const {
  TextStyle scaled = style;
  scaled.size *= Scale();
  scaled.color = Faded(scaled.color);
  scaled.effectColor = Faded(scaled.effectColor);
  return scaled;
}

void UILabel::OnGUI() {
  GUI::depth = depth;
  GUI::Label(ScreenRect(), text, OnScreen(style));
}

void UIPanel::OnGUI() {
  GUI::depth = depth;
  const Rect r = ScreenRect();
  const float s = Scale();
  // The gradient is used only with square corners; a rounded panel gets the plain fill even when
  // backgroundBottom is set. The image and then the outline are drawn over it.
  if (backgroundBottom.a > 0 && cornerRadius <= 0) {
    GUI::GradientBox(r, Faded(background), Faded(backgroundBottom));
  } else if (background.a > 0) {
    GUI::Box(r, Faded(background), cornerRadius * s);
  }
  if (image) GUI::DrawTexture(r, *image, Faded(imageTint), cornerRadius * s);
  if (outline.a > 0 && outlineWidth > 0)
    GUI::BoxOutline(r, Faded(outline), cornerRadius * s, outlineWidth * s);
}

// Counts before calling, so a handler that reads timesPressed sees this press included. Presses
// without a handler count too.
void UIButton::Press() {
  ++timesPressed;
  if (onClick) onClick();
}

// Reports changes only, so a caller can ask for the state the button is already in without a
// second onPress.
void UIButton::SetDown(bool down) {
  if (down == down_) return;
  down_ = down;
  if (onPress) onPress(down);
}

void UIButton::Update() {
  // A scripted click runs the whole sequence of down, up and press within one frame, so handlers
  // see the same calls as for a finger.
  if (ScriptClicked(gameObject().name())) {
    SetDown(true);
    SetDown(false);
    Press();
    return;
  }
  // A press must begin on the button; a pointer already held when it slides in does nothing. The
  // release is looked for from the next Update on.
  if (!down_) {
    if (PointerWentDown() && PointerInside()) SetDown(true);
    return;
  }
  // Leaving the button while holding does not cancel the press. What counts is where the pointer
  // is let go, so sliding off and back still clicks.
  if (PointerReleased()) {
    // Read inside before letting go: a lifted finger still reports where it left the glass.
    const bool inside = PointerInside();
    SetDown(false);
    if (inside) Press();
  }
}

// A hidden button cannot see the release, so it comes up as it goes.
void UIButton::OnDisable() {
  SetDown(false);
}

void UIButton::OnGUI() {
  GUI::depth = depth;
  const Rect r = ScreenRect();
  const float s = Scale();
  Color fill = background;
  // Without a pressed colour of its own the button darkens to 60 percent and keeps its alpha: a
  // red of 0.5 becomes 0.3.
  if (down_) {
    fill = pressedBackground.a > 0
               ? pressedBackground
               : Color{background.r * 0.6f, background.g * 0.6f, background.b * 0.6f, background.a};
  }
  if (fill.a > 0) GUI::Box(r, Faded(fill), cornerRadius * s);
  if (outline.a > 0 && outlineWidth > 0)
    GUI::BoxOutline(r, Faded(outline), cornerRadius * s, outlineWidth * s);
  if (label.empty()) return;
  TextStyle scaled = OnScreen(style);
  scaled.align = TextAlign::center;
  GUI::Label(r, label, scaled);
}

// Also works for a reversed range: with minValue 10, maxValue 0 and value 2.5 it gives -7.5 / -10
// = 0.75. An empty range gives 0 instead of dividing by zero.
float UISlider::normalizedValue() const {
  const float span = maxValue - minValue;
  return span != 0 ? std::clamp((value_ - minValue) / span, 0.0f, 1.0f) : 0;
}

void UISlider::SetValue(float value) {
  // std::clamp needs its bounds in order, so they are sorted here for ranges that run downwards.
  const float clamped =
      std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
  // No callback for an unchanged value, so a handler may set the same value again without looping.
  if (clamped == value_) return;
  value_ = clamped;
  if (onValueChanged) onValueChanged(value_);
}

// In automatic mode the longer side decides, and a square slider is horizontal.
bool UISlider::vertical() const {
  if (direction == Direction::automatic) return rect.height > rect.width;
  return direction == Direction::vertical;
}

// Makes the thumb on first use and returns the same one afterwards. It is placed at once, so it
// has a proper rect before the slider is next drawn.
UIButton* UISlider::EnsureThumb() {
  if (!thumb) {
    GameObject* object =
        SceneManager::GetActiveScene().CreateGameObject("Thumb", &gameObject().transform());
    thumb = object->AddComponent<UIButton>();
    thumb->background = {0.95f, 0.96f, 0.98f, 1};
    PlaceThumb();
  }
  return thumb.get();
}

// Centres nothing on the value but shares out the free room: at x = 100, width 300 and thumb
// length 60, half way gives 100 + 240 * 0.5 = 220. A vertical slider has its lowest value at the
// bottom, hence 1 - share. Without a thumbLength the thumb is square, and it is never longer than
// the slider.
void UISlider::PlaceThumb() {
  UIButton* t = thumb.get();
  if (!t) return;
  const bool v = vertical();
  const float breadth = v ? rect.width : rect.height;
  const float along = v ? rect.height : rect.width;
  const float length = std::min(thumbLength > 0 ? thumbLength : breadth, along);
  const float share = normalizedValue();
  // The thumb's rect is in the slider's own reference coordinates, so it needs the same anchor to
  // stay on the slider at other screen shapes.
  t->anchor = anchor;
  t->depth = depth;
  t->alpha = alpha;
  if (v) {
    t->rect = {rect.x, rect.y + (along - length) * (1 - share), breadth, length};
  } else {
    t->rect = {rect.x + (along - length) * share, rect.y, length, breadth};
  }
}

// A finger landing anywhere on the slider takes hold of it: the thumb goes down and the
// value follows the finger, the thumb's centre under it, until the finger lifts.
void UISlider::Update() {
  UIButton* t = thumb.get();
  if (!dragging_ && PointerWentDown() && (PointerInside() || (t && t->PointerInside()))) {
    dragging_ = true;
    if (t) t->SetDown(true);
  }
  if (!dragging_) return;
  // Letting go ends the drag without another change, so the value stays at that of the last held
  // frame.
  if (!PointerHeld()) {
    dragging_ = false;
    return;  // the thumb sees the release itself
  }
  const Rect r = ScreenRect();
  const float s = Scale();
  const bool v = vertical();
  const float along = v ? r.height : r.width;
  const float length =
      std::min((thumbLength > 0 ? thumbLength * s : (v ? r.width : r.height)), along);
  // At least 1 pixel, so a thumb as long as the slider does not cause a division by zero.
  const float room = std::max(along - length, 1.0f);
  const Vector2 p = PointerOnScreen();
  // The reverse of PlaceThumb, in screen pixels: with r.x = 100, width 300 and length 60, a
  // pointer at 250 gives (250 - 100 - 30) / 240 = 0.5.
  const float share = v ? 1 - (p.y - r.y - length / 2) / room : (p.x - r.x - length / 2) / room;
  SetValue(minValue + (maxValue - minValue) * std::clamp(share, 0.0f, 1.0f));
  PlaceThumb();
}

void UISlider::OnGUI() {
  GUI::depth = depth;
  // Placed again before each drawing, since the value, rect or alpha may have changed outside a
  // drag.
  PlaceThumb();
  const Rect r = ScreenRect();
  const float s = Scale();
  const float radius = cornerRadius * s;
  GUI::Box(r, Faded(track), radius);
  const float share = normalizedValue();
  if (share <= 0) return;
  if (vertical()) {
    // The fill is at least two radii long, so its rounded ends keep their shape at small values,
    // but no longer than the slider. It grows from the bottom.
    const float h = std::max(r.height * share, std::min(2 * radius, r.height));
    GUI::Box({r.x, r.y + r.height - h, r.width, h}, Faded(fill), radius);
  } else {
    const float w = std::max(r.width * share, std::min(2 * radius, r.width));
    GUI::Box({r.x, r.y, w, r.height}, Faded(fill), radius);
  }
}

// The value is stored before any callback runs. In a group the others go off and report it first,
// then this toggle reports being on. Their Set(false) skips the group step, so the calls do not go
// round in circles.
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

// A grouped toggle can be pressed on but not off. Pressing the one that is already on does nothing
// unless pressRefires is set, which reports it again. With group 0 a press flips the value.
void UIToggle::Press() {
  if (group != 0 && value && pressRefires) {
    if (onValueChanged) onValueChanged(true);
    return;
  }
  Set(group != 0 || !value);
}

// Reacts as the pointer goes down, while a button waits for the release.
void UIToggle::Update() {
  if (ScriptClicked(gameObject().name()) || (PointerWentDown() && PointerInside())) Press();
}

void UIToggle::OnGUI() {
  GUI::depth = depth;
  const Rect r = ScreenRect();
  // The box is a square as high as the rect. At a height of 40 the mark is inset by 8 and 24 wide,
  // and the label starts 52 from the left.
  const float box = r.height;
  GUI::Box({r.x, r.y, box, box}, Faded(offColor), box * 0.2f);
  if (value) {
    const float inset = box * 0.2f;
    GUI::Box({r.x + inset, r.y + inset, box - 2 * inset, box - 2 * inset}, Faded(onColor),
             box * 0.12f);
  }
  if (label.empty()) return;
  TextStyle scaled = OnScreen(style);
  GUI::Label({r.x + box * 1.3f, r.y, r.width - box * 1.3f, r.height}, label, scaled);
}

void UIProgressBar::OnGUI() {
  GUI::depth = depth;
  const Rect r = ScreenRect();
  const float radius = cornerRadius * Scale();
  // Limits only what is drawn; `value` itself is left as it was set.
  const float share = std::clamp(value, 0.0f, 1.0f);
  GUI::Box(r, Faded(background), radius);
  if (share <= 0) return;
  if (vertical) {
    GUI::Box({r.x, r.y + r.height * (1 - share), r.width, r.height * share}, Faded(fill), radius);
  } else {
    GUI::Box({r.x, r.y, r.width * share, r.height}, Faded(fill), radius);
  }
}

void UIDial::OnGUI() {
  GUI::depth = depth;
  const Rect r = ScreenRect();
  const Vector2 c{r.x + r.width / 2, r.y + r.height / 2};
  // Every measure below is a share of this radius, which is already in screen pixels, so Scale is
  // not needed again.
  const float radius = std::min(r.width, r.height) / 2;
  GUI::Circle(c, radius, Faded(rim));
  GUI::Circle(c, radius * 0.95f, Faded(face));
  const float band = radius * 0.06f;
  const float scale_radius = radius * 0.86f;
  // With redFrom 0.8 and a sweep of 270, the band runs from 216 to 270 degrees past zeroAngle and
  // the thin line covers the part before it. A redFrom of 1 or more draws no band.
  if (redFrom < 1)
    GUI::Arc(c, scale_radius - band / 2, zeroAngle + sweep * std::max(redFrom, 0.0f),
             zeroAngle + sweep, band, Faded(red));
  GUI::Arc(c, scale_radius, zeroAngle, zeroAngle + sweep * std::min(redFrom, 1.0f),
           std::max(1.0f, radius * 0.015f), Faded(ticks));
  // 8 major ticks with 5 steps each make 40 divisions, so 41 marks, 9 of them numbered. Both
  // counts are at least 1, as they are divided by below.
  const int divisions = std::max(majorTicks, 1) * std::max(minorPerMajor, 1);
  // The number texts are kept between frames and made again only when one of their inputs changes.
  // Comparing the floats bit by bit means that even a NaN matches itself and does not force new
  // texts each frame.
  if (numbers_.divisions != divisions || numbers_.minorPerMajor != minorPerMajor ||
      std::memcmp(&numbers_.fullScale, &fullScale, sizeof fullScale) != 0 ||
      std::memcmp(&numbers_.numberDivisor, &numberDivisor, sizeof numberDivisor) != 0) {
    numbers_ = {fullScale, numberDivisor, divisions, minorPerMajor, {}};
    for (int i = 0; i <= divisions; ++i) {
      if (i % std::max(minorPerMajor, 1) != 0) continue;
      const float share = static_cast<float>(i) / static_cast<float>(divisions);
      // A full scale of 8000 with a divisor of 1000 puts 1 at the first of 8 major ticks. A
      // divisor of 0 counts as 1.
      const float number = fullScale * share / (numberDivisor != 0 ? numberDivisor : 1);
      char text[16];
      std::snprintf(text, sizeof text, "%.0f", number);
      numbers_.texts.emplace_back(text);
    }
  }
  // Steps through the stored texts, one for each major mark. The test for a major mark must stay
  // the same in both loops, or the index would run out of step with the texts.
  size_t next_number = 0;
  TextStyle numbers;
  numbers.size = radius * 0.17f;
  numbers.bold = true;
  numbers.align = TextAlign::center;
  numbers.color = Faded(ticks);
  for (int i = 0; i <= divisions; ++i) {
    const bool major = i % std::max(minorPerMajor, 1) == 0;
    const float share = static_cast<float>(i) / static_cast<float>(divisions);
    const float angle = (zeroAngle + sweep * share) * std::numbers::pi_v<float> / 180;
    // Angles run clockwise from straight up: 0 gives (0, -1), which is up on the screen, and 90
    // gives (1, 0), to the right.
    const Vector2 dir{std::sin(angle), -std::cos(angle)};
    const float inner = scale_radius - (major ? radius * 0.14f : radius * 0.07f);
    const Color tick = share >= redFrom ? red : ticks;
    GUI::Line(c + dir * inner, c + dir * scale_radius, major ? radius * 0.035f : radius * 0.018f,
              Faded(tick));
    if (!major) continue;
    const Vector2 at = c + dir * (scale_radius - radius * 0.3f);
    const float box = radius * 0.3f;
    GUI::Label({at.x - box, at.y - box / 2, box * 2, box}, numbers_.texts[next_number++], numbers);
  }
  TextStyle caption_style;
  caption_style.size = radius * 0.18f;
  caption_style.bold = true;
  caption_style.align = TextAlign::center;
  caption_style.color = Faded(accent);
  if (!caption.empty())
    GUI::Label({c.x - radius, c.y + radius * 0.48f, radius * 2, radius * 0.22f}, caption,
               caption_style);
  // Reuses the caption's style with changes, so it has to come after the caption is drawn.
  if (!unit.empty()) {
    caption_style.size = radius * 0.12f;
    caption_style.bold = false;
    caption_style.color = Faded(ticks);
    GUI::Label({c.x - radius, c.y + radius * 0.7f, radius * 2, radius * 0.14f}, unit,
               caption_style);
  }
}

float UINeedle::Turn() const {
  // Where the object's local +y points once turned, read in the plane of the screen.
  const Vector3 up = gameObject().transform().localRotation() * Vector3(0, 1, 0);
  // A positive turn about z lifts +x towards +y: counter-clockwise on the screen.
  float ccw = std::atan2(-up.x, up.y) * 180 / std::numbers::pi_v<float>;
  // Brings the angle into the range above -45 and up to 315. A needle turned 270 clockwise comes
  // out of atan2 as -90 clockwise and is returned as 270, so a long sweep reads without a jump at
  // 180.
  float cw = -ccw;
  if (cw <= -45) cw += 360;
  if (cw > 315) cw -= 360;
  return cw;
}

// Uses the same centre, reach and angle as OnGUI, so the two must change together. The result is
// in pixels from the top left.
Vector2 UINeedle::TipOnScreen() const {
  const Rect r = ScreenRect();
  const Vector2 c{r.x + r.width / 2, r.y + r.height / 2};
  const float reach = std::min(r.width, r.height) * length;
  const float angle = (zeroAngle + Turn()) * std::numbers::pi_v<float> / 180;
  return c + Vector2(std::sin(angle), -std::cos(angle)) * reach;
}

void UINeedle::OnGUI() {
  GUI::depth = depth;
  const Rect r = ScreenRect();
  const Vector2 c{r.x + r.width / 2, r.y + r.height / 2};
  const float side = std::min(r.width, r.height);
  const float reach = side * length;
  const float back = side * tail;
  const float half = side * width / 2;
  // Drawn pointing straight up and turned into place about the pivot.
  RotationScope turn(zeroAngle + Turn(), c);
  // The corners go round the shape in order, from the tail up to the tip and back. The tip is 0.35
  // times as wide as the tail: 2.8 pixels for a tail of 8.
  const std::array<Vector2, 4> outline{{{c.x - half, c.y + back},
                                        {c.x - half * 0.35f, c.y - reach},
                                        {c.x + half * 0.35f, c.y - reach},
                                        {c.x + half, c.y + back}}};
  GUI::ConvexPolygon(outline, Faded(color));
  GUI::Circle(c, half * 2.2f, Faded(hub));
  GUI::Circle(c, half * 0.9f, Faded(color));
}

// Carries on from the current factor, so turning round half way does not jump.
void Tween::PlayForward() {
  forward_ = true;
  playing_ = true;
}

void Tween::PlayReverse() {
  forward_ = false;
  playing_ = true;
}

// Jumps to the factor, stops any play under way and applies the result at once, without waiting
// for Update.
void Tween::SetFactor(float factor) {
  factor_ = std::clamp(factor, 0.0f, 1.0f);
  playing_ = false;
  Apply(factor_);
}

void Tween::Update() {
  if (!playing_) return;
  // Uses unscaled time. With a duration of 0.5 s a frame of 0.1 s moves the factor by 0.2; a
  // duration of 0 or less finishes in one Update.
  const float step = duration > 0 ? Time::unscaledDeltaTime / duration : 1;
  factor_ = std::clamp(factor_ + (forward_ ? step : -step), 0.0f, 1.0f);
  // The clamp yields exactly 0 or 1 at the ends, so the equality test is reliable. Apply still
  // runs on this last frame and sets the end value.
  if (factor_ == (forward_ ? 1.0f : 0.0f)) playing_ = false;
  Apply(factor_);
}

void TweenAlpha::Apply(float factor) {
  if (auto* widget = GetComponent<UIWidget>()) widget->alpha = from + (to - from) * factor;
}

// Moves the rect's corner in reference pixels and leaves its size alone. An object without a
// widget is left untouched.
void TweenPosition::Apply(float factor) {
  if (auto* widget = GetComponent<UIWidget>()) {
    const Vector2 at = from + (to - from) * factor;
    widget->rect.x = at.x;
    widget->rect.y = at.y;
  }
}

}  // namespace fp

namespace fp::ui_pointer {
namespace {

// Null when there is no such object, when it or a parent is inactive, or when it has no widget.
const UIWidget* Shown(std::string_view name) {
  GameObject* object = GameObject::Find(name);
  if (!object || !object->activeInHierarchy()) return nullptr;
  return object->GetComponent<UIWidget>();
}

}  // namespace

// `at` is a share of the widget from its top left, and the result counts y from the bottom as
// Input does. On a screen 1080 high, the middle of a rect at (100, 200) sized 300x50 is (250,
// 855). On false `pixels` is left as it was.
bool PointOn(std::string_view name, Vector2 at, Vector2& pixels) {
  const UIWidget* widget = Shown(name);
  if (!widget) return false;
  const Rect r = widget->ScreenRect();
  pixels = {r.x + r.width * at.x, static_cast<float>(Screen::height) - (r.y + r.height * at.y)};
  return true;
}

// Uses touch 0, the one the widgets read. It stays down until Release, so a button is clicked only
// after that.
bool PressOn(std::string_view name, Vector2 at) {
  Vector2 pixels;
  if (!PointOn(name, at, pixels)) return false;
  Input::SetTouch(0, pixels);
  return true;
}

// Moves the same touch. The widget named may be another than the one pressed, and shares outside 0
// to 1 reach points beyond its edges.
bool DragTo(std::string_view name, Vector2 at) {
  Vector2 pixels;
  if (!PointOn(name, at, pixels)) return false;
  Input::SetTouch(0, pixels);
  return true;
}

void Release() {
  Input::RemoveTouch(0);
}

}  // namespace fp::ui_pointer
