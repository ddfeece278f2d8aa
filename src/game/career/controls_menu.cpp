/*
 * Runs the key capture as a small state machine: Listen stores the row in listening_, Update on a
 * later frame hands the first pressed key to RebindKey, and listening_ returns to -1 even when the
 * key is refused. captured_frame_ marks the frame of the click and later that of the key. Changes
 * end in Refresh, which redraws the labels from the current bindings and preferences.
 */
#include "game/career/controls_menu.h"

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/prefs.h"
#include "engine/ui/widgets.h"
#include "game/common/controls.h"

namespace fp {

void ControlsMenu::Start() {
  LoadControls();
  Refresh();
}

void ControlsMenu::OnEnable() {
  // A wait left over from an earlier visit is dropped, so the reopened screen does not take the
  // next key as a binding.
  listening_ = -1;
  if (status) status->text = "Click an action's keys, then press the new key.";
  Refresh();
}

bool ControlsMenu::capturing() const {
  // Update has already cleared listening_ when it takes the key, so the frame number covers the
  // rest of that frame.
  return listening_ >= 0 || captured_frame_ == Time::frameCount;
}

void ControlsMenu::Listen(int row) {
  if (row < 0 || row >= static_cast<int>(ControlActions().size())) return;
  listening_ = row;
  captured_frame_ = Time::frameCount;  // the click's own Return must not count as the key
  if (status)
    status->text = std::string("Press the new key for ") + ControlActions()[row].label +
                   " (Escape keeps the old one)";
  Refresh();
}

void ControlsMenu::Update() {
  if (listening_ < 0 || captured_frame_ == Time::frameCount) return;
  // Keys are tried in enum order, so of two pressed in the same frame the lower value wins.
  for (int k = 1; k < static_cast<int>(KeyCode::count); ++k) {
    const auto key = static_cast<KeyCode>(k);
    if (!Input::GetKeyDown(key)) continue;
    const ControlAction& action = ControlActions()[listening_];
    listening_ = -1;
    captured_frame_ = Time::frameCount;
    // Cancel is the exception, so that Escape itself can be bound to it.
    if (key == KeyCode::escape && std::string(action.binding) != "Cancel") {
      if (status) status->text = "Kept as it was.";
    } else if (const RebindResult result = RebindKey(action, key); result.taken) {
      if (status) status->text = std::string(action.label) + ": " + KeyLabel(key);
    } else if (status) {
      status->text = KeyLabel(key) + " is already " + result.clash + ": change that first.";
    }
    Refresh();
    return;
  }
}

void ControlsMenu::ResetAll() {
  ResetControls();
  Prefs::DeleteKey(kClutchKeysPref);
  Prefs::DeleteKey(kPedalSlidersPref);
  Prefs::Save();
  listening_ = -1;
  if (status) status->text = "Every control is back to its default.";
  Refresh();
}

void ControlsMenu::ToggleClutchMode() {
  // Flips the value in effect, so the first click works even with nothing stored.
  Prefs::SetInt(kClutchKeysPref, ClutchKeysHoldToRaise() ? 0 : 1);
  Prefs::Save();
  Refresh();
}

void ControlsMenu::ToggleSliders() {
  Prefs::SetInt(kPedalSlidersPref, PedalSlidersShown() ? 0 : 1);
  Prefs::Save();
  Refresh();
}

void ControlsMenu::Refresh() {
  const std::vector<ControlAction>& actions = ControlActions();
  // The shorter of the two lists sets the end, so a row without an action is left untouched.
  for (size_t i = 0; i < rows.size() && i < actions.size(); ++i) {
    if (UIButton* keys = rows[i].keys.get()) {
      const std::string bound = KeysOf(actions[i].binding, actions[i].negative);
      keys->label = static_cast<int>(i) == listening_ ? "PRESS A KEY"
                    : bound.empty()                   ? "(none)"
                                                      : bound;
    }
    if (UILabel* pad = rows[i].pad.get()) pad->text = PadText(actions[i]);
  }
  if (clutch_mode)
    clutch_mode->label = ClutchKeysHoldToRaise() ? "CLUTCH: HOLD TO RAISE" : "CLUTCH: STAYS PUT";
  if (sliders) sliders->label = PedalSlidersShown() ? "PEDAL SLIDERS: ON" : "PEDAL SLIDERS: OFF";
}

}  // namespace fp
