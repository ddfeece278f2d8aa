#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/render/texture.h"

#include <array>
#include <string>
#include <vector>

namespace fp {

// Fills a stand with spectators when the scene starts. The placer walks along its own
// local -z, one seat a metre (jittered), filling each seat by chance, and starts each new
// row `next_row_diff` further on; spectators become children of the placer's parent, turned
// 90 degrees to face across the seats. Lower graphics quality thins the crowd: a half at 0,
// three quarters at 1. The placer's object is switched off when it is done.
// The draws come from the placer's own sequence, seeded from the app's seed and the placer's
// place in the scene: how full the stands are never shifts the numbers the pull draws, so a
// seeded pull ends the same at every graphics quality.
class FanPlacer : public Component {
 public:
  std::vector<Template> fans;   // spectator templates, chosen uniformly
  float placement_chance = 80;  // percent of seats filled
  int num_rows = 1;
  int num_per_row = 10;
  Vector3 next_row_diff{0, 0, 0};  // local offset from one row's start to the next
  Vector3 start_pos{0, 0, 0};      // run time: the placer's local position at start
  int placement_count = 0;         // run time: spectators placed

  void Start() override;

 private:
  uint64_t Seed() const;
};

// A fairground wheel: turns 0.05 degrees about its own forward axis every physics step and
// keeps its gondolas hanging level.
class FerrisWheel : public Component {
 public:
  Ref<GameObject> wheel;               // the turning node; its own object when empty
  std::vector<Ref<GameObject>> seats;  // gondolas, children of the wheel

  void FixedUpdate() override;
};

// Spins its object about the world vertical at 15 degrees a second.
class RotateObject : public Component {
 public:
  void Update() override;
};

// Spins its object about the world vertical through its own position at 0.5 radians a
// second (a fairground ride, a rooftop sign).
class rotate : public Component {
 public:
  void Update() override;
};

// The few things of a terrain this game reads and writes: its texture layers and how far
// away its detail objects (grass tufts, stones) still draw. Layer 0 is the grass, layer 2 the
// lane's dirt; the terrain's material shows layer 0 as its main texture and layer 2 blended
// in where the vertex alpha says (the "_SplatTex" of the terrain shader).
class Terrain : public Component {
 public:
  struct Layer {
    TextureRef diffuse;
  };
  std::array<Layer, 3> layers{};
  float detailObjectDistance = 80;  // m

  // Writes the layers to the material of the object's MeshRenderer, when it has one.
  void SetLayers(const std::array<Layer, 3>& new_layers);
};

// Dresses the lane's dirt for the pull's ballast optimum: the controller's optimal_weight
// picks one of three textures ("Tracks/" + name), 0 up to 0.333, 2 from 0.666, else 1, for
// the terrain's layer 2; the terrain's detail objects then draw out to 500 m.
class TerrainDetailDistance : public Component {
 public:
  std::array<std::string, 3> texture{"dirt_dry", "dirt_damp", "dirt_wet"};

  void Start() override;
};

// The texture index TerrainDetailDistance takes for a ballast optimum.
int DirtTextureIndex(float optimal_weight);

}  // namespace fp
