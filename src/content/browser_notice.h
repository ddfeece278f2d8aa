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

// What COPY says after it tried to put the address on the clipboard.
inline constexpr std::string_view kCopiedText = "Copied";
inline constexpr std::string_view kCopyFailedText = "Could not copy: no clipboard here";

// A notice over the screen for a link the desktop could not open: each frame it takes the
// browser's failures and shows the last for kShownSeconds, with COPY to put its address on
// the clipboard.
class BrowserNotice : public Component {
 public:
  static constexpr float kShownSeconds = 12;

  Ref<GameObject> panel;
  Ref<UILabel> label;
  Ref<UILabel> copy_status;  // kCopiedText or kCopyFailedText once COPY was pressed
  std::string address;       // the address shown

  void Update() override;
  // Copies the address shown; the notice stays up its full time again so the player can read
  // what happened.
  void CopyAddress();

 private:
  float left_ = 0;  // s the notice stays up
};

// Builds the notice (hidden) under `parent`, above the other screens.
BrowserNotice* AddBrowserNotice(GameObject& parent);

}  // namespace fp
