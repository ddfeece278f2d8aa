#pragma once

#include "engine/core/math.h"

#include <string>
#include <string_view>
#include <vector>

namespace fp {

class Light;

// A procedural sky: a gradient from the horizon to the zenith, a sun or moon
// disc opposite the scene light's direction, clouds by day, stars by night.
// Colours are sRGB. The `suggested_` values are what a scene under this sky
// looks right with; RenderSettings::ApplySky copies them.
struct SkyMaterial {
  std::string name;
  bool night = false;
  Color zenith{0.22f, 0.42f, 0.78f, 1};
  Color horizon{0.70f, 0.80f, 0.92f, 1};
  Color ground{0.34f, 0.32f, 0.30f, 1};  // below the horizon, mostly hidden by terrain
  Color sunColor{1.0f, 0.95f, 0.85f, 1};
  float sunSize = 0.8f;     // angular radius of the disc, degrees
  float sunGlow = 0.5f;     // strength of the halo round it
  float cloudCover = 0.3f;  // 0 clear .. 1 overcast
  Color cloudColor{1, 1, 1, 1};
  float stars = 0;      // 0 none .. 1 a dark country sky
  float moonPhase = 1;  // 0 new .. 1 full (night skies)

  Color suggested_ambient{0.45f, 0.48f, 0.55f, 1};
  Color suggested_fog{0.70f, 0.78f, 0.88f, 1};
  float suggested_fog_density = 0.004f;
  Vector3 suggested_light_euler{40, 30, 0};  // degrees: pitch down, yaw
  Color suggested_light_color{1.0f, 0.95f, 0.88f, 1};
  float suggested_light_intensity = 1.0f;
};

// The skies a scene chooses from by index or name. A game gives its presets at start (its
// content reads them from data); until then there is one default day sky. Day(i) and
// Night(i) count the day and the night skies apart, in the presets' order; a scene may add
// its own.
class Skies {
 public:
  static int Count();
  static const SkyMaterial& Get(int index);   // clamped to a valid index
  static int Add(SkyMaterial sky);            // returns the new index
  static int IndexOf(std::string_view name);  // -1 when unknown
  // The i-th day or night sky as an index into all skies (i wraps round).
  static int Day(int i);
  static int Night(int i);
  static int dayCount();
  static int nightCount();
  // Replaces the presets (none: the default sky) and drops every added sky.
  static void SetPresets(std::vector<SkyMaterial> presets);
  // Drops skies added since; the presets stay.
  static void Reset();
};

}  // namespace fp
