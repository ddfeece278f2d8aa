#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/replay/replay.h"

#include <vector>

namespace fp {

class Controller;
class GameObject;

// The personal best at this vehicle and level, driven again beside the player's vehicle:
// a translucent body and wheels (two draw calls, since the wheels share one mesh and one
// material), no colliders, no shadow. The two pulls are lined up at the moment each left the
// line, and the ghost runs `side_offset` metres beside the lane centre.
class GhostVehicle : public Component {
 public:
  Ref<Controller> controller;
  Replay best;
  float side_offset = 0;  // m along x; 0 puts it a body's width and a half to the right

  void Update() override;

  bool built() const { return built_; }
  // The ghost's recorded time now, s; negative before the player's pull has begun.
  float ghost_time() const { return ghost_time_; }
  GameObject* body() const { return body_.get(); }

 private:
  bool Build();
  float StartOf(const Replay& replay) const;

  bool built_ = false;
  double player_start_ = -1;  // game time the player's vehicle left the line
  float ghost_time_ = -1;
  Ref<GameObject> body_;
  std::vector<Ref<GameObject>> wheels_;
};

// Whether the player wants the ghost, from the preferences ("replay_ghost", on when unset).
bool GhostWanted();
void SetGhostWanted(bool wanted);

}  // namespace fp
