/*
 * Builds the table that turns an operation name into a call on the controller or on the pause menu
 * beside it.
 */
#include "game/pull/pull_operations.h"

#include "engine/core/game_object.h"
#include "game/pull/controller.h"
#include "game/pull/pause_menu.h"

namespace fp {

// The stored callbacks hold references to `c` and `object`, not copies, so both must outlive the
// returned table.
ScreenOperations PullOperations(Controller& c, GameObject& object) {
  ScreenOperations ops;
  const auto controller = [&c](void (Controller::*step)()) { return [&c, step] { (c.*step)(); }; };
  ops["PullButton"] = controller(&Controller::PullButton);
  ops["GarageButton"] = controller(&Controller::GarageButton);
  ops["PullAgainButton"] = controller(&Controller::PullAgainButton);
  ops["SubmitChallenge"] = controller(&Controller::SubmitChallenge);
  ops["PulloffButton"] = controller(&Controller::PulloffButton);
  ops["SwitchCameras"] = controller(&Controller::SwitchCameras);
  // The pause menu is found when the click comes: the cards are made before it is.
  const auto pause = [&object](void (PauseMenu::*step)()) {
    return [&object, step] {
      // Without a pause menu on the object the click does nothing.
      if (auto* menu = object.GetComponent<PauseMenu>()) (menu->*step)();
    };
  };
  ops["Pause"] = pause(&PauseMenu::Pause);
  ops["Resume"] = pause(&PauseMenu::Resume);
  ops["Restart"] = pause(&PauseMenu::Restart);
  ops["PauseGarage"] = pause(&PauseMenu::Garage);
  // Needs both targets, so neither helper fits; the controller's step runs first, and runs even
  // when there is no pause menu.
  ops["HintsButton"] = [&c, &object] {
    c.HintsButton();
    if (auto* menu = object.GetComponent<PauseMenu>()) menu->ShowHints();
  };
  return ops;
}

}  // namespace fp
