/*
 * Moves a keyboard focus among the widgets of the first active card, and presses or adjusts the
 * focused one. Update first handles a change of card, then reads the frame's keys and does one
 * thing with them: step a slider, move the focus or press. Moving gathers the usable widgets
 * afresh and compares their places on the screen, so widgets need no registration or links between
 * them. OnGUI draws the ring from the focus and the shown flag that Update leaves behind.
 */
#include "engine/ui/key_focus.h"

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

namespace fp {

GameObject* UIKeyFocus::ActiveCard() const {
  for (const Ref<GameObject>& card : cards)
    if (card && card->activeInHierarchy()) return card.get();
  return nullptr;
}

std::vector<UIWidget*> UIKeyFocus::Focusables() const {
  std::vector<UIWidget*> out;
  GameObject* card = ActiveCard();
  if (!card) return out;
  auto usable = [](UIWidget* w) {
    if (w->alpha < 0.5f || !w->enabled()) return false;
    // A slider's own thumb is reached through its slider.
    const Transform* parent = w->transform().parent();
    return !(parent && parent->gameObject().GetComponent<UISlider>());
  };
  // The result is grouped by type, not by place, so callers must not read a screen order into it;
  // FirstFocus sorts for that.
  for (UIButton* b : card->GetComponentsInChildren<UIButton>())
    if (usable(b)) out.push_back(b);
  for (UIToggle* t : card->GetComponentsInChildren<UIToggle>())
    if (usable(t)) out.push_back(t);
  for (UISlider* s : card->GetComponentsInChildren<UISlider>())
    if (usable(s)) out.push_back(s);
  return out;
}

UIWidget* NearestInDirection(const std::vector<UIWidget*>& all, const UIWidget& current,
                             Vector2 direction, bool same_layer_up) {
  const Rect cr = current.ScreenRect();
  const Vector2 from{cr.x + cr.width / 2, cr.y + cr.height / 2};
  UIWidget* best = nullptr;
  float best_score = 1e30f;
  for (UIWidget* w : all) {
    // A higher depth lies further down, so this leaves out widgets below the current one's layer.
    if (w == &current || (same_layer_up && w->depth > current.depth)) continue;
    const Rect r = w->ScreenRect();
    const Vector2 v = Vector2{r.x + r.width / 2, r.y + r.height / 2} - from;
    const float along = v.x * direction.x + v.y * direction.y;
    // Must lie more than a pixel ahead, which drops widgets level with the current one. A zero
    // direction therefore finds nothing.
    if (along <= 1) continue;
    const float across = std::abs(v.x * direction.y - v.y * direction.x);
    // Sideways distance weighs 2.5 times as much. Going right, a widget 100 straight ahead scores
    // 100 and beats one 60 ahead and 40 aside, which scores 60 + 100 = 160.
    const float score = along + 2.5f * across;
    if (score < best_score) {
      best_score = score;
      best = w;
    }
  }
  return best;
}

// Taken by value, so sorting leaves the caller's list as it was.
UIWidget* FirstFocus(std::vector<UIWidget*> all) {
  if (all.empty()) return nullptr;
  // Lower depths lie on top.
  std::sort(all.begin(), all.end(), [](UIWidget* a, UIWidget* b) {
    if (a->depth != b->depth) return a->depth < b->depth;
    if (a->rect.y != b->rect.y) return a->rect.y < b->rect.y;
    return a->rect.x < b->rect.x;
  });
  return all.front();
}

// Later tests overwrite earlier ones, so there are no diagonals: Up and Left pressed in the same
// frame give left.
FocusKeys ReadFocusKeys() {
  FocusKeys keys;
  if (Input::GetKeyDown(KeyCode::up_arrow)) keys.direction = {0, -1};
  if (Input::GetKeyDown(KeyCode::down_arrow)) keys.direction = {0, 1};
  if (Input::GetKeyDown(KeyCode::left_arrow)) keys.direction = {-1, 0};
  if (Input::GetKeyDown(KeyCode::right_arrow)) keys.direction = {1, 0};
  keys.tab = Input::GetKeyDown(KeyCode::tab);
  keys.submit = Input::GetKeyDown(KeyCode::return_key) ||
                Input::GetKeyDown(KeyCode::keypad_enter) || Input::GetKeyDown(KeyCode::space);
  return keys;
}

// Other widgets are left alone. On a range of 0 to 200 one step is 10.
void StepSlider(UIWidget& widget, float direction_x) {
  if (auto* slider = dynamic_cast<UISlider*>(&widget))
    slider->SetValue(slider->value() + direction_x * 0.05f * (slider->maxValue - slider->minValue));
}

// A null widget fails both casts and gives false, so Update can pass an empty focus.
bool PressWidget(UIWidget* widget) {
  if (auto* button = dynamic_cast<UIButton*>(widget)) {
    button->Press();
    return true;
  }
  if (auto* toggle = dynamic_cast<UIToggle*>(widget)) {
    toggle->Press();
    return true;
  }
  return false;
}

void UIKeyFocus::MoveFocus(Vector2 direction) {
  std::vector<UIWidget*> all = Focusables();
  UIWidget* current = focus_.get();
  // A focus that was hidden, disabled or on another card is no longer in the list; the move then
  // starts at the first widget and ignores the direction.
  if (!current || std::find(all.begin(), all.end(), current) == all.end()) {
    focus_ = FirstFocus(all);
    return;
  }
  // With nothing that way the focus stays put, which is how Update notices that Tab has reached an
  // end.
  if (UIWidget* next = NearestInDirection(all, *current, direction, false)) focus_ = next;
}

void UIKeyFocus::Update() {
  GameObject* card = ActiveCard();
  if (card != focus_card_.get()) {
    // A new card: its first widget is where the keys start.
    focus_card_ = card;
    focus_.reset();
    for (std::size_t i = 0; i < cards.size() && i < defaults.size(); ++i)
      if (cards[i].get() == card && defaults[i]) focus_ = defaults[i];
  }
  if (!card) return;
  // Only the ring goes; the focus is kept, so the next arrow or Tab brings the ring back in the
  // same place.
  if (Input::GetMouseButtonDown(0)) shown_ = false;
  const FocusKeys keys = ReadFocusKeys();
  const Vector2 direction = keys.direction;

  UIWidget* current = focus_.get();
  if (current && !current->gameObject().activeInHierarchy()) {
    focus_.reset();
    current = nullptr;
  }
  // A slider moves only while the ring is shown; otherwise Left or Right just reveals the ring. Up
  // and Down still leave the slider.
  if (current && dynamic_cast<UISlider*>(current) && direction.x != 0 && shown_) {
    StepSlider(*current, direction.x);
  } else if (direction.x != 0 || direction.y != 0 || keys.tab) {
    // With the ring hidden and a focus already set, the first key shows the ring without moving
    // it.
    if (shown_ || !current) {
      MoveFocus(keys.tab ? Vector2{0, 1} : direction);
      // Tab from the last row goes on to the right, then wraps to the first widget.
      if (keys.tab && focus_.get() == current) MoveFocus({1, 0});
      // Neither down nor right led anywhere, so clearing the focus makes MoveFocus start again
      // from the first widget.
      if (keys.tab && focus_.get() == current && current) {
        focus_.reset();
        MoveFocus({0, 1});
      }
    }
    shown_ = true;
  } else if (keys.submit) {
    // With no focus yet, the first widget is chosen and pressed in the same frame.
    if (!current) MoveFocus({0, 1});
    shown_ = true;
    PressWidget(focus_.get());
  }
}

void UIKeyFocus::OnGUI() {
  UIWidget* w = focus_.get();
  if (!shown_ || !w || !w->gameObject().activeInHierarchy() || !ActiveCard()) return;
  GUI::depth = ringDepth;
  const float s = UIWidget::Scale();
  Rect r = w->ScreenRect();
  // Sits 5 reference pixels outside the widget on every side: at scale 0.5 a 200 by 60 widget gets
  // a 205 by 65 ring.
  r = {r.x - 5 * s, r.y - 5 * s, r.width + 10 * s, r.height + 10 * s};
  GUI::BoxOutline(r, ring, ringRadius * s, ringThickness * s);
}

}  // namespace fp
