#pragma once

#include "engine/input/bindings.h"
#include "engine/input/key_code.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// The player's controls: which keys and controller buttons drive each action, kept in the
// preferences store, and the clutch and slider options of the driving screen.
//
// Stored form: one text per rebound input name, key "controls_<name>", e.g.
//   "pos=C;neg=;pad=LeftShoulder"
// with "|" between several keys or buttons. Names left at their defaults are not stored.
// A stored text that cannot be read falls back to the default, with a log line.

// One line of the controls screen: an input name and the direction of its keys.
struct ControlAction {
  const char* binding;  // input name, e.g. "Throttle"
  bool negative;        // the keys towards -1 (steering left)
  const char* label;    // as the controls screen shows it, e.g. "THROTTLE"
};

// Every action a player can rebind, in the order the controls screen lists them.
const std::vector<ControlAction>& ControlActions();

// Loads the stored bindings into the input system (missing or unreadable ones as defaults).
void LoadControls();
// The outcome of a rebinding: empty when taken, else what stopped it.
struct RebindResult {
  bool taken = false;
  std::string clash;  // the label of the action that already has the key or button
};
// Gives the action this one key (or this controller button) in place of its own, stores
// it and applies it. A key or button that another action already has is not taken.
RebindResult RebindKey(const ControlAction& action, KeyCode key);
RebindResult RebindButton(const ControlAction& action, ControllerButton button);
// Every action back to its defaults, in the store and in the input system.
void ResetControls();

// Text of a stored binding and back; ParseBinding gives nothing for a text it cannot read.
std::string FormatBinding(const AxisBinding& binding);
std::optional<AxisBinding> ParseBinding(const AxisBinding& defaults, std::string_view text);

// What the player presses for an action, for prompts: "C", "C or Page Up", "" when unbound.
std::string KeysOf(std::string_view binding, bool negative = false);
// The key a prompt names: the first letter key bound ("W" for "Throttle", whose first key is
// Up Arrow), else the first key; "(unbound)" when none is.
std::string PromptKey(std::string_view binding, bool negative = false);
// The first key only, e.g. "E" for "ShiftUp".
std::string FirstKeyOf(std::string_view binding, bool negative = false);
// The controller buttons and axes of an input name, e.g. "Left Trigger".
std::string PadOf(std::string_view binding);
// The controller column of an action on the controls screen and in the README.
std::string PadText(const ControlAction& action);
// A key's name as a player reads it: "C", "Left Shift", "Up Arrow".
std::string KeyLabel(KeyCode key);
std::string PadLabel(const ControllerInput& input);
std::optional<ControllerButton> ButtonFromName(std::string_view name);

// Driving-screen options, stored with the preferences.
inline constexpr std::string_view kClutchKeysPref = "clutch_keys";      // 0 proportional, 1 hold
inline constexpr std::string_view kPedalSlidersPref = "pedal_sliders";  // 1 shown (default)
bool ClutchKeysHoldToRaise();
bool PedalSlidersShown();

}  // namespace fp
