#pragma once

#include "engine/core/math.h"
#include "engine/core/scene.h"

namespace fp {

class Light;

// The look of one scene's surroundings: ambient light, sky and fog. Each scene
// has its own (made on first use), so a scene load starts from the defaults.
class RenderSettings : public SceneService {
 public:
  static RenderSettings& Of(Scene& scene);
  static RenderSettings& Active();  // of SceneManager::GetActiveScene()

  Color ambientLight{0.45f, 0.48f, 0.55f, 1};  // sRGB, light from every direction
  float ambientIntensity = 1;
  int skyIndex = 0;  // into Skies; -1 shows the camera's colour
  bool fog = true;
  Color fogColor{0.70f, 0.78f, 0.88f, 1};  // sRGB
  float fogDensity = 0.004f;               // per metre, exponential squared

  // Takes the sky and its suggested ambient light and fog; turns `sun` (when
  // given) to the sky's light direction, colour and intensity.
  void ApplySky(int sky_index, Light* sun = nullptr);

  // Fraction of a surface's colour that survives the fog at `distance` metres.
  float FogFactor(float distance) const;
};

}  // namespace fp
