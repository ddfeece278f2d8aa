/*
 * Holds the list of skies that the rest of the engine addresses by index. The list is filled with
 * the built-in skies on first use, can grow through Add and goes back to the built-in set on
 * Reset. Day and night lookups filter it afresh on each call and map a running number onto the
 * matching entries, so added skies take part at once.
 */
#include "engine/render/sky.h"

#include <algorithm>

namespace fp {
namespace {

// The order here fixes the indices: days are 0 to 3 and nights 4 to 6. Inserting a sky anywhere
// but at the end shifts those after it, and index 0 is the one a new RenderSettings starts with.
std::vector<SkyMaterial> BuiltInSkies() {
  std::vector<SkyMaterial> skies;
  SkyMaterial s;

  s = {};
  s.name = "Clear noon";
  s.zenith = {0.16f, 0.38f, 0.80f, 1};
  s.horizon = {0.66f, 0.80f, 0.95f, 1};
  s.cloudCover = 0.25f;
  s.suggested_ambient = {0.50f, 0.54f, 0.62f, 1};
  s.suggested_fog = {0.70f, 0.80f, 0.93f, 1};
  s.suggested_light_euler = {52, 35, 0};
  s.suggested_light_color = {1.0f, 0.96f, 0.90f, 1};
  s.suggested_light_intensity = 1.15f;
  skies.push_back(s);

  s = {};
  s.name = "Hazy afternoon";
  s.zenith = {0.30f, 0.46f, 0.72f, 1};
  s.horizon = {0.80f, 0.82f, 0.84f, 1};
  s.cloudCover = 0.45f;
  s.sunGlow = 0.8f;
  s.suggested_ambient = {0.55f, 0.56f, 0.58f, 1};
  s.suggested_fog = {0.78f, 0.80f, 0.83f, 1};
  s.suggested_fog_density = 0.006f;
  s.suggested_light_euler = {38, -40, 0};
  s.suggested_light_color = {1.0f, 0.93f, 0.82f, 1};
  s.suggested_light_intensity = 1.0f;
  skies.push_back(s);

  // The reset stops values leaking from the previous sky. This one sets no fog density, so without
  // it the hazy sky's 0.006 would carry over.
  s = {};
  s.name = "Golden evening";
  s.zenith = {0.20f, 0.30f, 0.58f, 1};
  s.horizon = {0.98f, 0.70f, 0.45f, 1};
  s.sunColor = {1.0f, 0.78f, 0.50f, 1};
  s.sunSize = 1.1f;
  s.sunGlow = 1.2f;
  s.cloudCover = 0.35f;
  s.cloudColor = {1.0f, 0.80f, 0.65f, 1};
  s.suggested_ambient = {0.52f, 0.45f, 0.45f, 1};
  s.suggested_fog = {0.86f, 0.68f, 0.55f, 1};
  s.suggested_light_euler = {14, 60, 0};
  s.suggested_light_color = {1.0f, 0.76f, 0.52f, 1};
  s.suggested_light_intensity = 1.0f;
  skies.push_back(s);

  s = {};
  s.name = "Overcast";
  s.zenith = {0.50f, 0.54f, 0.60f, 1};
  s.horizon = {0.74f, 0.76f, 0.78f, 1};
  s.sunGlow = 0.2f;
  s.sunSize = 0;
  s.cloudCover = 0.9f;
  s.cloudColor = {0.86f, 0.87f, 0.89f, 1};
  s.suggested_ambient = {0.66f, 0.68f, 0.72f, 1};
  s.suggested_fog = {0.72f, 0.74f, 0.76f, 1};
  s.suggested_fog_density = 0.008f;
  s.suggested_light_euler = {60, 10, 0};
  s.suggested_light_color = {0.92f, 0.93f, 0.95f, 1};
  s.suggested_light_intensity = 0.55f;
  skies.push_back(s);

  s = {};
  s.name = "Moonlit clear";
  s.night = true;
  s.zenith = {0.01f, 0.02f, 0.06f, 1};
  s.horizon = {0.06f, 0.09f, 0.17f, 1};
  s.ground = {0.03f, 0.03f, 0.04f, 1};
  s.sunColor = {0.95f, 0.95f, 1.0f, 1};
  s.sunSize = 1.6f;
  s.sunGlow = 0.35f;
  s.cloudCover = 0.1f;
  s.cloudColor = {0.25f, 0.27f, 0.33f, 1};
  s.stars = 0.8f;
  s.moonPhase = 1;
  s.suggested_ambient = {0.20f, 0.23f, 0.32f, 1};
  s.suggested_fog = {0.06f, 0.08f, 0.14f, 1};
  s.suggested_fog_density = 0.005f;
  s.suggested_light_euler = {35, -25, 0};
  s.suggested_light_color = {0.62f, 0.70f, 0.95f, 1};
  s.suggested_light_intensity = 0.55f;
  skies.push_back(s);

  s = {};
  s.name = "Dark starry";
  s.night = true;
  s.zenith = {0.0f, 0.0f, 0.02f, 1};
  s.horizon = {0.03f, 0.04f, 0.09f, 1};
  s.ground = {0.02f, 0.02f, 0.03f, 1};
  s.sunColor = {1.0f, 0.97f, 0.90f, 1};
  s.sunSize = 1.4f;
  s.sunGlow = 0.2f;
  s.cloudCover = 0;
  s.stars = 1;
  s.moonPhase = 0.35f;
  s.suggested_ambient = {0.14f, 0.16f, 0.24f, 1};
  s.suggested_fog = {0.03f, 0.04f, 0.08f, 1};
  s.suggested_light_euler = {25, 120, 0};
  s.suggested_light_color = {0.55f, 0.62f, 0.90f, 1};
  s.suggested_light_intensity = 0.35f;
  skies.push_back(s);

  s = {};
  s.name = "Town glow";
  s.night = true;
  s.zenith = {0.02f, 0.03f, 0.07f, 1};
  s.horizon = {0.22f, 0.16f, 0.14f, 1};
  s.ground = {0.04f, 0.03f, 0.03f, 1};
  s.sunColor = {1.0f, 0.92f, 0.80f, 1};
  s.sunSize = 1.5f;
  s.sunGlow = 0.4f;
  s.cloudCover = 0.4f;
  s.cloudColor = {0.30f, 0.24f, 0.22f, 1};
  s.stars = 0.35f;
  s.moonPhase = 0.7f;
  s.suggested_ambient = {0.24f, 0.22f, 0.26f, 1};
  s.suggested_fog = {0.16f, 0.12f, 0.12f, 1};
  s.suggested_fog_density = 0.007f;
  s.suggested_light_euler = {40, 200, 0};
  s.suggested_light_color = {0.70f, 0.72f, 0.90f, 1};
  s.suggested_light_intensity = 0.45f;
  skies.push_back(s);
  return skies;
}

// Built inside the function so that the list exists whenever it is first asked for, even during
// static initialization. Add and Reset change it through this reference.
std::vector<SkyMaterial>& All() {
  static std::vector<SkyMaterial> skies = BuiltInSkies();
  return skies;
}

// Returns positions in the full list, in list order, not copies of the skies.
std::vector<int> IndicesWhere(bool night) {
  std::vector<int> out;
  for (int i = 0; i < static_cast<int>(All().size()); ++i)
    if (All()[static_cast<size_t>(i)].night == night) out.push_back(i);
  return out;
}

// Wraps in both directions: with four entries, 5 picks entry 1, and -1 gives -1, then 3, the last.
// An empty list gives sky 0.
int Pick(const std::vector<int>& indices, int i) {
  if (indices.empty()) return 0;
  const int n = static_cast<int>(indices.size());
  return indices[static_cast<size_t>(((i % n) + n) % n)];
}

}  // namespace

int Skies::Count() {
  return static_cast<int>(All().size());
}

// Out-of-range indices take the nearest end: with the seven built-in skies, -1 gives 0 and 99
// gives 6. The reference points into the list, so don't hold it across Add or Reset.
const SkyMaterial& Skies::Get(int index) {
  return All()[static_cast<size_t>(std::clamp(index, 0, Count() - 1))];
}

// Appending leaves existing indices unchanged. Names are not checked for duplicates, and IndexOf
// finds the first.
int Skies::Add(SkyMaterial sky) {
  All().push_back(std::move(sky));
  return Count() - 1;
}

int Skies::IndexOf(std::string_view name) {
  for (int i = 0; i < Count(); ++i)
    if (All()[static_cast<size_t>(i)].name == name) return i;
  return -1;
}

// Counts among day skies only, so with the built-in set Day(5) is index 1, while Night(4) is index
// 5.
int Skies::Day(int i) {
  return Pick(IndicesWhere(false), i);
}
int Skies::Night(int i) {
  return Pick(IndicesWhere(true), i);
}
int Skies::dayCount() {
  return static_cast<int>(IndicesWhere(false).size());
}
int Skies::nightCount() {
  return static_cast<int>(IndicesWhere(true).size());
}

// Drops added skies, so an index kept from Add no longer refers to its sky and Get clamps it to
// the last built-in one.
void Skies::Reset() {
  All() = BuiltInSkies();
}

}  // namespace fp
