#pragma once

#include "engine/core/component.h"

namespace fp {

// The ears of the game, on the object of the camera that shows it. Players
// with a spatial blend are heard from this object's position and facing. With
// several listeners enabled, the one enabled last hears; with none, the world
// origin facing +z does.
class AudioListener : public Component {
 public:
  ~AudioListener() override;
  void OnEnable() override;
  void OnDisable() override;

  static AudioListener* Active();
};

}  // namespace fp
