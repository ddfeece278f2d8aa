/*
 * Fills stands with fans, turns moving scenery and picks the ground's dirt texture. FanPlacer
 * works once, in Start, drawing from a generator seeded by its own place in the scene, and then
 * switches its object off. The turning components advance by a small step per update.
 * TerrainDetailDistance turns the pull's optimal_weight into a texture name and hands the layers
 * to the Terrain on its object, which passes textures on to the material.
 */
#include "game/presentation/scenery.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/prefs.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/pull/controller.h"

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace fp {

uint64_t FanPlacer::Seed() const {
  std::string path;
  for (const Transform* t = &transform(); t; t = t->parent()) path += t->gameObject().name() + "/";
  const Vector3 p = transform().position();
  uint64_t h = std::hash<std::string>{}(path);
  // Positions are rounded to centimetres, and each axis has its own multiplier, so placers with
  // equal paths in different places can still fill differently.
  h ^= static_cast<uint64_t>(std::llround(p.x * 100)) * 73856093ull ^
       static_cast<uint64_t>(std::llround(p.y * 100)) * 19349663ull ^
       static_cast<uint64_t>(std::llround(p.z * 100)) * 83492791ull;
  return Random::seed() * 0x9e3779b97f4a7c15ull ^ h;
}

void FanPlacer::Start() {
  // Seed() reads the transform's position, so it has to run before the loop below moves it.
  std::mt19937_64 rng(Seed());
  const auto draw = [&rng](float a, float b) {
    return FloatInRange(static_cast<uint32_t>(rng() >> 40), a, b);
  };
  Transform& t = transform();
  start_pos = t.localPosition();
  const int quality = Prefs::GetInt("quality_level");
  float chance = placement_chance;
  if (quality <= 0)
    chance *= 0.5f;
  else if (quality == 1)
    chance *= 0.75f;
  Transform* parent = t.parent();
  const Quaternion facing = EulerToQuaternion({0, 90, 0});
  for (int i = 0; i < num_rows; ++i) {
    for (int j = 0; j < num_per_row; ++j) {
      if (!fans.empty() && chance > draw(0, 100)) {
        const int pick = IntInRange(rng(), 0, static_cast<int>(fans.size()));
        const Template& fan = fans[static_cast<size_t>(pick)];
        if (GameObject* placed = Instantiate(&fan, t.position(), Quaternion(1, 0, 0, 0), parent)) {
          placed->transform().SetLocalPosition(t.localPosition());
          placed->transform().SetLocalRotation(facing);
          ++placement_count;
        }
      }
      // About a metre a seat, a little uneven, filled or not.
      t.SetLocalPosition(t.localPosition() +
                         t.localRotation() * Vector3{0, 0, draw(-0.15f, 0.15f) - 1});
    }
    // Each row restarts from start_pos, so the uneven steps of one row do not shift the next.
    t.SetLocalPosition(start_pos + next_row_diff * static_cast<float>(i + 1));
  }
  // The fans are placed under the parent, not under this object, so they stay active.
  gameObject().SetActive(false);
}

void FerrisWheel::FixedUpdate() {
  Transform& w = wheel ? wheel->transform() : transform();
  w.Rotate({0, 0, 1}, 0.05f, Space::self);
  const Vector3 e = w.localEulerAngles();
  // Negated angles undo a turn about one axis: with the wheel at 30 degrees about z, the seats get
  // -30 and hang level.
  const Quaternion level = EulerToQuaternion(e * -1.0f);
  for (const Ref<GameObject>& seat : seats)
    if (seat) seat->transform().SetLocalRotation(level);
}

void RotateObject::Update() {
  transform().Rotate({0, 1, 0}, 15 * Time::deltaTime, Space::world);
}

void rotate::Update() {
  // 57.29578 converts radians to degrees: 0.5 rad/s is about 28.6 degrees a second.
  transform().RotateAround(transform().position(), {0, 1, 0}, 0.5f * Time::deltaTime * 57.29578f);
}

void Terrain::SetLayers(const std::array<Layer, 3>& new_layers) {
  // All three layers are stored, but only 0 and 2 reach the material, and an empty diffuse leaves
  // its current texture in place.
  layers = new_layers;
  auto* renderer = GetComponent<MeshRenderer>();
  if (!renderer || !renderer->material) return;
  Material& m = *renderer->material;
  if (layers[0].diffuse) m.mainTexture = layers[0].diffuse;
  if (layers[2].diffuse) m.SetTexture("_SplatTex", layers[2].diffuse);
}

int DirtTextureIndex(float optimal_weight) {
  if (optimal_weight <= 0.333f) return 0;
  if (optimal_weight >= 0.666f) return 2;
  return 1;
}

void TerrainDetailDistance::Start() {
  Controller* c = FindController();
  auto* terrain = GetComponent<Terrain>();
  if (!terrain) {
    Log::Warning("TerrainDetailDistance: no terrain on '" + gameObject().name() + "'");
    return;
  }
  // Without a pull the weight is 0, which selects texture[0].
  const float optimal_weight = c ? c->optimal_weight : 0;
  const std::string& name = texture[static_cast<size_t>(DirtTextureIndex(optimal_weight))];
  std::array<Terrain::Layer, 3> layers = terrain->layers;
  if (TextureRef found = Textures::Find("Tracks/" + name))
    layers[2].diffuse = std::move(found);
  else
    Log::Warning("TerrainDetailDistance: no texture 'Tracks/" + name + "'");
  terrain->SetLayers(layers);
  terrain->detailObjectDistance = 500;
}

}  // namespace fp
