#include "game/pull/pause_menu.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/pull/controller.h"

namespace fp {

void PauseMenu::Start() {
  if (!controller) controller = FindController();
  if (card) card->SetActive(false);
  if (hints_card) hints_card->SetActive(false);
}

void PauseMenu::Update() {
  if (!Input::GetButtonDown("Cancel")) return;
  if (paused_)
    Resume();
  else
    Pause();
}

void PauseMenu::Pause() {
  Stop(card.get());
}

void PauseMenu::ShowHints() {
  Stop(hints_card.get());
}

// Either card stops the clock; a second one asked for while paused takes the first's place.
void PauseMenu::Stop(GameObject* shown) {
  if (!paused_) scale_before_ = Time::timeScale > 0 ? Time::timeScale : 1.0f;
  paused_ = true;
  Time::timeScale = 0;
  if (card) card->SetActive(card.get() == shown);
  if (hints_card) hints_card->SetActive(hints_card.get() == shown);
}

void PauseMenu::Resume() {
  if (!paused_) return;
  paused_ = false;
  Time::timeScale = scale_before_;
  if (card) card->SetActive(false);
  if (hints_card) hints_card->SetActive(false);
}

void PauseMenu::Restart() {
  Resume();
  if (Controller* c = controller.get())
    c->PullAgainButton();
  else
    SceneManager::ReloadScene();
}

void PauseMenu::Garage() {
  Resume();
  if (Controller* c = controller.get())
    c->GarageButton();
  else
    SceneManager::LoadScene("Garage");
}

// Leaving the scene any other way must not leave the next one frozen.
void PauseMenu::OnDestroy() {
  if (paused_) Time::timeScale = scale_before_;
}

}  // namespace fp
