#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace fp {

class Controller;
class GameObject;

// The pause card of the track scene. The "Cancel" input (Escape, the controller's Start)
// opens it and closes it again; while it is up the game's clock stands still, so the pull,
// the physics and the driver input wait. Its three buttons go back to the pull, start the
// pull over, or leave for the garage.
class PauseMenu : public Component {
 public:
  Ref<Controller> controller;  // found by the tag "Controller" when not set
  Ref<GameObject> card;        // shown while paused
  Ref<GameObject> hints_card;  // the technique, shown by HINTS; the game waits as it does paused

  bool paused() const { return paused_; }
  void Pause();
  void ShowHints();
  void Resume();
  void Restart();  // the same pull from its pre-pull screen
  void Garage();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Stop(GameObject* shown);

  bool paused_ = false;
  float scale_before_ = 1;  // time scale to go back to (slow motion stays slow)
};

}  // namespace fp
