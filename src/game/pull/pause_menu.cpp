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
}

void PauseMenu::Update() {
  if (!Input::GetButtonDown("Cancel")) return;
  if (paused_)
    Resume();
  else
    Pause();
}

void PauseMenu::Pause() {
  if (paused_) return;
  paused_ = true;
  scale_before_ = Time::timeScale > 0 ? Time::timeScale : 1.0f;
  Time::timeScale = 0;
  if (card) card->SetActive(true);
}

void PauseMenu::Resume() {
  if (!paused_) return;
  paused_ = false;
  Time::timeScale = scale_before_;
  if (card) card->SetActive(false);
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
