#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

#include <vector>

namespace fp {

class GameObject;
class UIWidget;

// The focus a key moves to: the widget of `all` nearest `current` in `direction` (screen
// pixels, y down), favouring those straight ahead; with `same_layer_up`, none below current's
// layer. Nullptr when nothing lies that way.
UIWidget* NearestInDirection(const std::vector<UIWidget*>& all, const UIWidget& current,
                             Vector2 direction, bool same_layer_up);
// Where the focus starts: the top-left widget of the top-most layer; nullptr for none.
UIWidget* FirstFocus(std::vector<UIWidget*> all);

// The focus keys pressed this frame: an arrow's direction (y down), Tab, and Return, keypad
// Enter or Space to press.
struct FocusKeys {
  Vector2 direction{0, 0};
  bool tab = false;
  bool submit = false;
};
FocusKeys ReadFocusKeys();
// Moves a slider a twentieth of its range to the left (-1) or right (+1).
void StepSlider(UIWidget& slider, float direction_x);
// Presses a button or a toggle as a click does; false for other widgets.
bool PressWidget(UIWidget* widget);

// Keyboard use of a set of cards: the first card of `cards` that is shown takes the keys.
// Arrow keys or Tab move a focus ring between its buttons, toggles and sliders, Return,
// keypad Enter or Space press the focused one, and Left and Right move a focused slider by
// a twentieth of its range. Each card's focus starts on its default widget, so Return alone
// presses the card's main button. The ring shows from the first key and hides on a mouse click.
class UIKeyFocus : public Component {
 public:
  std::vector<Ref<GameObject>> cards;   // in order of precedence: a card over others first
  std::vector<Ref<UIWidget>> defaults;  // per card, where the focus starts (may be empty)
  Color ring{0.96f, 0.97f, 0.98f, 1};
  float ringRadius = 27;    // px at the reference resolution
  float ringThickness = 4;  // px at the reference resolution
  int ringDepth = -50;      // GUI depth, over the cards

  UIWidget* focus() const { return focus_.get(); }
  bool ringShown() const { return shown_; }
  // The card that takes the keys now, or nullptr.
  GameObject* ActiveCard() const;
  // Every widget of the active card the keys can reach.
  std::vector<UIWidget*> Focusables() const;
  void MoveFocus(Vector2 direction);

  void Update() override;
  void OnGUI() override;

 private:
  Ref<UIWidget> focus_;
  Ref<GameObject> focus_card_;
  bool shown_ = false;
};

}  // namespace fp
