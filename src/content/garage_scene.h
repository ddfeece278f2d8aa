#pragma once

#include "engine/core/component.h"

namespace fp {

class Scene;

// The garage scene. For now it is the game's title card; the garage itself
// moves in here as it is built.
void BuildGarageScene(Scene& scene);

// Draws the title card: the game's name over a dusk sky and a strip of track dirt.
class GarageTitleCard : public Component {
 public:
  void Start() override;
  void Update() override;
  void OnGUI() override;

 private:
  bool starting_ = false;
};

}  // namespace fp
