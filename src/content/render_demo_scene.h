#pragma once

#include "engine/core/component.h"

namespace fp {

class Scene;
class ParticleSystem;

struct RenderDemoOptions {
  bool night = false;
  int quality = 2;  // graphics quality level the scene switches to
};

// A showcase of the renderer: a pulling tractor and sled on a dirt lane over a
// height-field terrain, with barriers, bleachers, light towers, a sky, fog,
// shadows and particles (exhaust smoke, stack flames, thrown dirt).
void BuildRenderDemoScene(Scene& scene, const RenderDemoOptions& options);

// "RenderDemo" (day, quality 2) and its variants "RenderDemoNight",
// "RenderDemoQuality0" and "RenderDemoQuality1".
void RegisterRenderDemoScenes();

// Keys of the demo: F2 next sky, F3 next quality level, Esc quits. Spins the
// rear tyres so the dirt flies.
class RenderDemoControls : public Component {
 public:
  Transform* rear_left = nullptr;
  Transform* rear_right = nullptr;
  float wheel_speed = 220;  // degrees per second
  void Update() override;

 private:
  int sky_step_ = 0;
};

}  // namespace fp
