/*
 * Keeps one settings object per scene, created on first request, copies a sky's suggested lighting
 * into it and computes fog visibility.
 */
#include "engine/render/render_settings.h"

#include "engine/render/camera.h"
#include "engine/render/sky.h"

#include <cmath>

namespace fp {

RenderSettings& RenderSettings::Of(Scene& scene) {
  if (auto* existing = scene.GetService<RenderSettings>()) return *existing;
  return *scene.AddService<RenderSettings>();
}

RenderSettings& RenderSettings::Active() {
  return Of(SceneManager::GetActiveScene());
}

void RenderSettings::ApplySky(int sky_index, Light* sun) {
  const SkyMaterial& sky = Skies::Get(sky_index);
  // Stores the index as given, while the lookup above clamps it: -1 stays -1 here but takes sky
  // 0's suggestions.
  skyIndex = sky_index;
  ambientLight = sky.suggested_ambient;
  fogColor = sky.suggested_fog;
  fogDensity = sky.suggested_fog_density;
  if (sun) {
    sun->transform().SetEulerAngles(sky.suggested_light_euler);
    sun->color = sky.suggested_light_color;
    sun->intensity = sky.suggested_light_intensity;
  }
}

float RenderSettings::FogFactor(float distance) const {
  if (!fog || fogDensity <= 0) return 1;
  // At density 0.004 and 100 m, d is 0.4 and about 85 percent survives.
  const float d = fogDensity * std::max(distance, 0.0f);
  return std::exp(-d * d);
}

}  // namespace fp
