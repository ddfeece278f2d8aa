#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>
#include <string_view>

namespace fp {

class GameObject;
class UILabel;

// "Could not open a browser: <address>", the address broken into lines that fit the notice,
// so the player can read it off and type or copy it.
std::string BrowserFailureText(std::string_view url);

// A notice over the screen for a link the desktop could not open: each frame it takes the
// browser's failures and shows the last for kShownSeconds.
class BrowserNotice : public Component {
 public:
  static constexpr float kShownSeconds = 12;

  Ref<GameObject> panel;
  Ref<UILabel> label;

  void Update() override;

 private:
  float left_ = 0;  // s the notice stays up
};

// Builds the notice (hidden) under `parent`, above the other screens.
BrowserNotice* AddBrowserNotice(GameObject& parent);

}  // namespace fp
