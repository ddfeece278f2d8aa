/*
 * Turns control bindings into stored text and on-screen labels, and lets the player rebind them.
 * LoadControls takes the default bindings, lays the texts stored in Prefs over them through
 * ParseBinding, and hands the result to Input. After that the live bindings in Input are the
 * shared state: rebinding and the label functions read a copy by name through CurrentBinding. A
 * rebind first looks for another action holding the key or button, then edits its copy and passes
 * it to Store, which updates both Prefs and Input.
 */
#include "game/common/controls.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/prefs.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

namespace fp {
namespace {

// These names serve both the stored text and the labels, so renaming one makes bindings already
// stored under the old name unreadable. Lookups compare the code, so the row order is free.
constexpr std::pair<ControllerButton, std::string_view> kButtonNames[] = {
    {ControllerButton::a, "A"},
    {ControllerButton::b, "B"},
    {ControllerButton::x, "X"},
    {ControllerButton::y, "Y"},
    {ControllerButton::back, "Back"},
    {ControllerButton::guide, "Guide"},
    {ControllerButton::start, "Start"},
    {ControllerButton::left_stick, "LeftStick"},
    {ControllerButton::right_stick, "RightStick"},
    {ControllerButton::left_shoulder, "LeftShoulder"},
    {ControllerButton::right_shoulder, "RightShoulder"},
    {ControllerButton::dpad_up, "DpadUp"},
    {ControllerButton::dpad_down, "DpadDown"},
    {ControllerButton::dpad_left, "DpadLeft"},
    {ControllerButton::dpad_right, "DpadRight"},
};
static_assert(std::size(kButtonNames) == static_cast<std::size_t>(ControllerButton::count));

// Indexed by the value of ControllerAxis, and ParseBinding casts a found position back to the
// enum, so the order here must stay that of the enum.
constexpr std::string_view kAxisNames[] = {"LeftStickX",  "LeftStickY",  "RightStickX",
                                           "RightStickY", "LeftTrigger", "RightTrigger"};

std::string_view ButtonName(ControllerButton button) {
  for (const auto& [code, name] : kButtonNames)
    if (code == button) return name;
  return "None";
}

// "LeftShift" reads "Left Shift", "Alpha1" reads "1", "PageUp" reads "Page Up".
std::string Spaced(std::string_view name) {
  if (name.starts_with("Alpha")) return std::string(name.substr(5));
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool starts_word = std::isupper(static_cast<unsigned char>(name[i])) ||
                             std::isdigit(static_cast<unsigned char>(name[i]));
    // A capital or digit opens a word unless it follows a digit, which keeps numbers whole:
    // "Button12" becomes "Button 12".
    if (i > 0 && starts_word && !std::isdigit(static_cast<unsigned char>(name[i - 1]))) out += ' ';
    out += name[i];
  }
  return out;
}

std::string StoreKey(const AxisBinding& binding) {
  return "controls_" + binding.name;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  // Empty text gives no parts rather than one empty part, so a field such as "pos=" reads back as
  // an empty list. The parts are views into `text`, which must outlive them.
  if (text.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    // On the last part `end` is npos; the oversized count is cut off by substr at the end of the
    // text.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string JoinKeys(const std::vector<KeyCode>& keys) {
  std::string out;
  for (KeyCode key : keys) out += (out.empty() ? "" : "|") + std::string(KeyName(key));
  return out;
}

// Order counts, and so do the fields that a controller input's kind does not use. ParseBinding and
// RebindButton therefore give a button entry the same fixed axis and part.
bool SameInputs(const AxisBinding& a, const AxisBinding& b) {
  return a.positive == b.positive && a.negative == b.negative &&
         std::equal(a.controller.begin(), a.controller.end(), b.controller.begin(),
                    b.controller.end(), [](const ControllerInput& x, const ControllerInput& y) {
                      return x.kind == y.kind && x.axis == y.axis && x.part == y.part &&
                             x.button == y.button;
                    });
}

// Returns a copy, so edits take effect only once passed to Store. An unknown name gives an empty
// binding instead of an error.
AxisBinding CurrentBinding(std::string_view name) {
  for (const AxisBinding& binding : Input::Bindings())
    if (binding.name == name) return binding;
  return {};
}

void Store(const AxisBinding& binding) {
  // A binding equal to its default has its key removed instead of written, so Prefs holds only
  // departures from the defaults and LoadControls falls back to the default for the rest.
  const AxisBinding* defaults = FindDefaultBinding(binding.name);
  if (defaults && SameInputs(*defaults, binding))
    Prefs::DeleteKey(StoreKey(binding));
  else
    Prefs::SetString(StoreKey(binding), FormatBinding(binding));
  Prefs::Save();
  Input::SetBindings({binding});
}

// The reference points into `binding`, which is why callers keep their copy in a local variable
// while using the keys.
std::vector<KeyCode>& KeysFor(AxisBinding& binding, bool negative) {
  return negative ? binding.negative : binding.positive;
}

}  // namespace

// KeyOwner and ButtonOwner recognise the action being rebound by its address, so callers must pass
// an element of this list; a copy would be reported as in conflict with itself. The two
// "Horizontal" rows share one binding, split by the negative flag.
const std::vector<ControlAction>& ControlActions() {
  static const std::vector<ControlAction> actions = {
      {"Throttle", false, "THROTTLE"},
      {"Clutch", false, "RAISE CLUTCH"},
      {"ClutchLower", false, "LOWER CLUTCH"},
      {"ClutchDip", false, "CLUTCH TO FLOOR (HOLD)"},
      {"ShiftUp", false, "SHIFT UP"},
      {"ShiftDown", false, "SHIFT DOWN"},
      {"Horizontal", true, "STEER LEFT"},
      {"Horizontal", false, "STEER RIGHT"},
      {"Brake", false, "BRAKE"},
      {"Handbrake", false, "HANDBRAKE"},
      {"StartEngine", false, "START ENGINE"},
      {"Cancel", false, "PAUSE / BACK"},
  };
  return actions;
}

std::string KeyLabel(KeyCode key) {
  return Spaced(KeyName(key));
}

std::string PadLabel(const ControllerInput& input) {
  if (input.kind == ControllerInput::Kind::button) return Spaced(ButtonName(input.button));
  std::string name = Spaced(kAxisNames[static_cast<int>(input.axis)]);
  // Only the stick Y axes read as up and down. A positive left_y gives "Left Stick Y Up", while a
  // whole axis gets no direction.
  const bool y_axis = input.axis == ControllerAxis::left_y || input.axis == ControllerAxis::right_y;
  if (input.part == AxisPart::positive) name += y_axis ? " Up" : " Right";
  if (input.part == AxisPart::negative) name += y_axis ? " Down" : " Left";
  return name;
}

std::optional<ControllerButton> ButtonFromName(std::string_view name) {
  for (const auto& [code, text] : kButtonNames)
    if (text == name) return code;
  return std::nullopt;
}

// Button A plus the positive half of the left stick's X axis, with no keys, gives
// "pos=;neg=;pad=A|LeftStickX+". An axis without a sign means the whole axis. ParseBinding reads
// this same form.
std::string FormatBinding(const AxisBinding& binding) {
  std::string pad;
  for (const ControllerInput& input : binding.controller) {
    if (!pad.empty()) pad += '|';
    if (input.kind == ControllerInput::Kind::button) {
      pad += ButtonName(input.button);
    } else {
      pad += kAxisNames[static_cast<int>(input.axis)];
      if (input.part == AxisPart::positive) pad += '+';
      if (input.part == AxisPart::negative) pad += '-';
    }
  }
  return "pos=" + JoinKeys(binding.positive) + ";neg=" + JoinKeys(binding.negative) + ";pad=" + pad;
}

std::optional<AxisBinding> ParseBinding(const AxisBinding& defaults, std::string_view text) {
  // Starting from the defaults keeps whatever the text does not carry, such as the name. One
  // unreadable key or pad name rejects the whole text, so a binding is never half applied.
  AxisBinding binding = defaults;
  std::vector<std::string_view> fields = Split(text, ';');
  if (fields.size() != 3) return std::nullopt;
  const std::string_view prefixes[] = {"pos=", "neg=", "pad="};
  for (int i = 0; i < 3; ++i)
    if (!fields[i].starts_with(prefixes[i])) return std::nullopt;
  for (int i = 0; i < 2; ++i) {
    std::vector<KeyCode>& keys = i == 0 ? binding.positive : binding.negative;
    keys.clear();
    for (std::string_view name : Split(fields[i].substr(4), '|')) {
      const std::optional<KeyCode> key = KeyFromName(name);
      if (!key) return std::nullopt;
      keys.push_back(*key);
    }
  }
  binding.controller.clear();
  for (std::string_view name : Split(fields[2].substr(4), '|')) {
    // Button names are tried first; what is left must be an axis name, with an optional sign that
    // is stripped before the lookup.
    if (const std::optional<ControllerButton> button = ButtonFromName(name)) {
      binding.controller.push_back(
          {ControllerInput::Kind::button, ControllerAxis::left_x, AxisPart::whole, *button});
      continue;
    }
    AxisPart part = AxisPart::whole;
    if (name.ends_with('+') || name.ends_with('-')) {
      part = name.back() == '+' ? AxisPart::positive : AxisPart::negative;
      name.remove_suffix(1);
    }
    const auto* axis = std::find(std::begin(kAxisNames), std::end(kAxisNames), name);
    if (axis == std::end(kAxisNames)) return std::nullopt;
    binding.controller.push_back(
        {ControllerInput::Kind::axis,
         static_cast<ControllerAxis>(std::distance(std::begin(kAxisNames), axis)), part,
         ControllerButton::a});
  }
  return binding;
}

void LoadControls() {
  std::vector<AxisBinding> bindings;
  for (const AxisBinding& defaults : DefaultBindings()) {
    const std::string key = StoreKey(defaults);
    if (!Prefs::HasKey(key)) {
      bindings.push_back(defaults);
      continue;
    }
    const std::string text = Prefs::GetString(key);
    if (std::optional<AxisBinding> stored = ParseBinding(defaults, text)) {
      bindings.push_back(std::move(*stored));
    } else {
      // The stored text is left in place; only this load uses the default.
      Log::Warning("controls: stored binding of " + defaults.name + " \"" + text +
                   "\" cannot be read; using the default");
      bindings.push_back(defaults);
    }
  }
  Input::SetBindings(bindings);
}

namespace {

// The action other than `self` that already has this key, if any.
const ControlAction* KeyOwner(const ControlAction& self, KeyCode key) {
  // Both directions of an axis are separate actions here, so the key for steering left cannot also
  // be given to steering right. A key the action already holds is no conflict.
  for (const ControlAction& action : ControlActions()) {
    if (&action == &self) continue;
    AxisBinding binding = CurrentBinding(action.binding);
    const std::vector<KeyCode>& keys = KeysFor(binding, action.negative);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return &action;
  }
  return nullptr;
}

const ControlAction* ButtonOwner(const ControlAction& self, ControllerButton button) {
  for (const ControlAction& action : ControlActions()) {
    // Controller inputs are not split by direction as keys are, so the negative row is skipped in
    // favour of its positive twin. Analog inputs never count as a conflict.
    if (&action == &self || action.negative) continue;
    for (const ControllerInput& input : CurrentBinding(action.binding).controller)
      if (input.kind == ControllerInput::Kind::button && input.button == button) return &action;
  }
  return nullptr;
}

}  // namespace

RebindResult RebindKey(const ControlAction& action, KeyCode key) {
  if (const ControlAction* owner = KeyOwner(action, key)) return {false, owner->label};
  AxisBinding binding = CurrentBinding(action.binding);
  // The new key replaces the whole list for this direction; the other direction and the controller
  // inputs stay as they were. A refused key returns earlier, with the owner's label and nothing
  // changed.
  KeysFor(binding, action.negative) = {key};
  Store(binding);
  return {true, {}};
}

RebindResult RebindButton(const ControlAction& action, ControllerButton button) {
  if (const ControlAction* owner = ButtonOwner(action, button)) return {false, owner->label};
  AxisBinding binding = CurrentBinding(action.binding);
  // The analog parts stay; the button takes the place of the buttons.
  std::erase_if(binding.controller, [](const ControllerInput& input) {
    return input.kind == ControllerInput::Kind::button;
  });
  binding.controller.push_back(
      {ControllerInput::Kind::button, ControllerAxis::left_x, AxisPart::whole, button});
  Store(binding);
  return {true, {}};
}

void ResetControls() {
  // Removing the stored texts, rather than writing the defaults out, makes the next LoadControls
  // take the defaults too.
  for (const AxisBinding& defaults : DefaultBindings()) Prefs::DeleteKey(StoreKey(defaults));
  Prefs::Save();
  Input::SetBindings(DefaultBindings());
}

std::string KeysOf(std::string_view name, bool negative) {
  AxisBinding binding = CurrentBinding(name);
  std::string out;
  for (KeyCode key : KeysFor(binding, negative)) out += (out.empty() ? "" : " or ") + KeyLabel(key);
  return out;
}

std::string FirstKeyOf(std::string_view name, bool negative) {
  AxisBinding binding = CurrentBinding(name);
  const std::vector<KeyCode>& keys = KeysFor(binding, negative);
  return keys.empty() ? std::string("(unbound)") : KeyLabel(keys.front());
}

// Prefers a key whose raw name is one character, wherever it stands in the list: with LeftShift
// before W the prompt shows "W". The test is on the name and not the label, so "Alpha1" does not
// qualify although it reads "1".
std::string PromptKey(std::string_view name, bool negative) {
  AxisBinding binding = CurrentBinding(name);
  for (KeyCode key : KeysFor(binding, negative))
    if (KeyName(key).size() == 1) return KeyLabel(key);
  return FirstKeyOf(name, negative);
}

std::string PadOf(std::string_view name) {
  std::string out;
  for (const ControllerInput& input : CurrentBinding(name).controller)
    out += (out.empty() ? "" : " or ") + PadLabel(input);
  return out;
}

// Steering has a fixed text, and the clutch row describes the separate "ClutchJoystick" binding
// instead of its own.
std::string PadText(const ControlAction& action) {
  const std::string_view name = action.binding;
  if (name == "Horizontal") return "Left Stick";
  // The analog pedal raises the clutch as far as it is squeezed.
  if (name == "Clutch") return PadOf("ClutchJoystick") + " (squeeze)";
  return PadOf(name);
}

bool ClutchKeysHoldToRaise() {
  return Prefs::GetInt(kClutchKeysPref) == 1;
}

bool PedalSlidersShown() {
  // The key's presence is tested first so that the sliders show until a 0 is stored.
  return !Prefs::HasKey(kPedalSlidersPref) || Prefs::GetInt(kPedalSlidersPref) != 0;
}

}  // namespace fp
