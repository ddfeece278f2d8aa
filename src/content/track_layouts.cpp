#include "content/track_layouts.h"

#include "engine/core/layers.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physic_material.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "game/career/scene_controller.h"
#include "game/pull/controller.h"
#include "game/vehicle/car_dynamics.h"

#include <array>
#include <cmath>
#include <string>

namespace fp {
namespace {

const PhysicMaterial kLaneDirt{"LaneDirt", 0.8f, 0.9f, 0};
const PhysicMaterial kConcrete{"Concrete", 0.7f, 0.8f, 0};

struct Wall {
  Vector3 center;  // m
  Vector3 size;    // m, full extents
};

struct LayoutSpec {
  std::string_view path;
  float lane_length;            // m of dirt beyond the start line
  float barrier_x;              // m from the centre line; the barriers are 0.6 m thick and 1 m high
  std::array<Vector3, 3> pits;  // pit spawn points on the ground, m
  float pit_yaw;                // degrees; parked vehicles face the lane
  std::vector<Wall> walls;      // the arena's shell; none outdoors
};

// The lane-edge lines are at x = +-4.8 m: every barrier face and wall stays at least 1.4 m
// outside them, and the pits lie beyond the barriers.
const std::array<LayoutSpec, 5>& Layouts() {
  static const std::array<LayoutSpec, 5> layouts = {{
      {kCountyTrack, 110, 6.5f, {{{-12, 0, 4}, {-12, 0, 12}, {-12, 0, 20}}}, 90, {}},
      {kStateTrack, 120, 6.5f, {{{12, 0, 6}, {12, 0, 14}, {12, 0, 22}}}, -90, {}},
      {kNationalTrack, 130, 7, {{{-13, 0, 6}, {-13, 0, 14}, {-13, 0, 22}}}, 90, {}},
      {kGrandNationalTrack, 140, 7.5f, {{{14, 0, 8}, {14, 0, 16}, {14, 0, 24}}}, -90, {}},
      {kIndoorArenaTrack,
       110,
       6.5f,
       {{{-11, 0, -6}, {-11, 0, 2}, {-11, 0, 10}}},
       90,
       {{{-16.5f, 5, 45}, {1, 10, 170}},
        {{16.5f, 5, 45}, {1, 10, 170}},
        {{0, 5, 130.5f}, {34, 10, 1}},
        {{0, 5, -40.5f}, {34, 10, 1}},
        {{0, 10.5f, 45}, {34, 1, 170}}}},
  }};
  return layouts;
}

GameObject* Child(Scene& scene, std::string name, GameObject& parent, Vector3 local_position) {
  GameObject* child = scene.CreateGameObject(std::move(name), &parent.transform());
  child->transform().SetLocalPosition(local_position);
  return child;
}

void AddBox(Scene& scene, const char* name, GameObject& root, const Wall& wall) {
  GameObject* object = Child(scene, name, root, wall.center);
  object->SetLayer(Layers::NameToLayer("Scenery"));
  auto* box = object->AddComponent<BoxCollider>();
  box->size = wall.size;
  box->sharedMaterial = &kConcrete;
}

struct DressingMaterials {
  MaterialRef lane, grass, chalk, concrete, wood, crowd, steel, lamp, banner_red, banner_blue;
};

DressingMaterials MakeDressingMaterials(const LayoutSpec& spec) {
  DressingMaterials m;
  // One texture repeat every 4 m, so the dirt's grain keeps its size on every lane length.
  m.lane = MakeLitMaterial("LaneDirt", {1, 1, 1, 1}, "Tracks/dirt_dry",
                           {2.5f, (spec.lane_length + 20) / 4});
  m.lane->smoothness = 0.15f;
  m.grass = MakeLitMaterial("Grass", {0.9f, 0.95f, 0.85f, 1}, "Tracks/grass", {60, 60});
  m.grass->smoothness = 0.05f;
  m.chalk = MakeLitMaterial("Chalk", {0.93f, 0.93f, 0.90f, 1});
  m.chalk->smoothness = 0.05f;
  m.concrete = MakeLitMaterial("Concrete", {1, 1, 1, 1}, "Materials/concrete",
                               {0.5f, (spec.lane_length + 20) / 6});
  m.wood = MakeLitMaterial("Wood", {0.95f, 0.95f, 0.95f, 1}, "Materials/wood");
  m.crowd = MakeLitMaterial("Crowd", {1, 1, 1, 1}, "Materials/crowd");
  m.crowd->textureScale = {7.5f, 1};
  m.steel = MakeLitMaterial("Steel", {0.85f, 0.86f, 0.88f, 1}, "Materials/metal");
  m.steel->metallic = 0.8f;
  m.steel->smoothness = 0.45f;
  m.lamp = std::make_shared<Material>("Lamp", ShaderKind::unlit);
  m.lamp->color = {0.95f, 0.95f, 0.90f, 1};
  m.banner_red = MakeLitMaterial("BannerRed", {0.80f, 0.12f, 0.10f, 1});
  m.banner_blue = MakeLitMaterial("BannerBlue", {0.10f, 0.22f, 0.62f, 1});
  return m;
}

GameObject* Visual(Scene& scene, const char* name, MeshRef mesh, const MaterialRef& material,
                   Vector3 position, Vector3 scale, GameObject& parent) {
  return CreateMeshObject(scene, name, std::move(mesh), material, position, scale,
                          &parent.transform());
}

// The ground the physics sees is one flat plane; these meshes only draw it. The lane-edge
// lines are painted a few millimetres above the dirt and carry no collider, so nothing solid
// stands on the lines the out-of-bounds check watches.
void DressGround(Scene& scene, GameObject& root, const LayoutSpec& spec,
                 const DressingMaterials& m) {
  const float length = spec.lane_length + 20;
  const float mid_z = spec.lane_length / 2;
  // Grass a little below the dirt, so the two never fight for depth.
  GameObject* grass = Visual(scene, "GrassSurface", Meshes::Plane(), m.grass, {0, -0.02f, mid_z},
                             {300, 1, 300}, root);
  grass->GetComponent<MeshRenderer>()->castShadows = false;
  GameObject* dirt = Visual(scene, "LaneSurface", Meshes::Plane(), m.lane, {0, 0.002f, mid_z},
                            {2 * spec.barrier_x + 2, 1, length}, root);
  dirt->GetComponent<MeshRenderer>()->castShadows = false;
  for (float side : {-1.0f, 1.0f})
    Visual(scene, "LaneEdgeLine", Meshes::Box(), m.chalk, {side * 4.8f, 0.008f, mid_z},
           {0.12f, 0.01f, spec.lane_length + 10}, root)
        ->GetComponent<MeshRenderer>()
        ->castShadows = false;
  Visual(scene, "StartLine", Meshes::Box(), m.chalk, {0, 0.008f, 0}, {9.6f, 0.01f, 0.15f}, root)
      ->GetComponent<MeshRenderer>()
      ->castShadows = false;
}

void DressBarriers(Scene& scene, GameObject& root, const LayoutSpec& spec,
                   const DressingMaterials& m) {
  const float length = spec.lane_length + 20;
  for (float side : {-1.0f, 1.0f}) {
    // The same box as the collider: 0.6 m thick, 1 m high, from 10 m behind the line.
    Visual(scene, "BarrierMesh", Meshes::Box(), m.concrete,
           {side * spec.barrier_x, 0.5f, spec.lane_length / 2}, {0.6f, 1, length}, root);
    // Sponsor boards hang flat on the lane face, 2 cm proud of it.
    int k = 0;
    for (float z = 6; z < spec.lane_length; z += 15, ++k)
      Visual(scene, "BarrierBanner", Meshes::Box(), k % 2 ? m.banner_blue : m.banner_red,
             {side * (spec.barrier_x - 0.32f), 0.55f, z}, {0.02f, 0.6f, 6}, root);
  }
}

// Stands on the side away from the pits, lamp masts on both: all beyond the barriers.
void DressGrounds(Scene& scene, GameObject& root, const LayoutSpec& spec,
                  const DressingMaterials& m) {
  const float pit_side = spec.pits[0].x < 0 ? -1.0f : 1.0f;
  const float side = -pit_side;
  constexpr int kSteps = 5;
  constexpr float kRise = 0.45f, kRun = 1.0f;
  const float x0 = side * (spec.barrier_x + 4);
  const float stand_length = spec.lane_length * 0.5f;
  const float stand_z = spec.lane_length * 0.35f;
  GameObject* stand = Child(scene, "Bleachers", root, {x0, 0, stand_z});
  for (int i = 0; i < kSteps; ++i) {
    const float out = side * kRun * (static_cast<float>(i) + 0.5f);
    const float top = kRise * static_cast<float>(i + 1) + 0.4f;
    Visual(scene, "BleacherStep", Meshes::Box(), m.wood, {out, top - 0.06f, 0},
           {kRun, 0.12f, stand_length}, *stand);
    Visual(scene, "BleacherRiser", Meshes::Box(), m.wood, {out, (top - 0.12f) / 2, 0},
           {kRun * 0.98f, top - 0.12f, stand_length}, *stand);
  }
  // The crowd sits on the slope of the steps, facing the lane.
  const float slope_len = std::sqrt(kRun * kRun + kRise * kRise) * kSteps;
  GameObject* crowd = Visual(scene, "Crowd", Meshes::Plane(), m.crowd,
                             {side * kRun * kSteps * 0.5f, 0.4f + kRise * kSteps * 0.5f + 0.35f, 0},
                             {stand_length, 1, slope_len}, *stand);
  crowd->transform().SetLocalRotation(
      AngleAxis(side * 90, {0, 1, 0}) *
      AngleAxis(-std::atan2(kRise, kRun) * 57.2958f, {1, 0, 0}));
  Visual(scene, "BleacherBack", Meshes::Box(), m.wood,
         {side * (kRun * kSteps + 0.1f), 2.0f, 0}, {0.2f, 3.6f, stand_length}, *stand);

  for (float s : {-1.0f, 1.0f}) {
    const float x = s * (spec.barrier_x + 2.5f);
    for (float z = -5; z <= spec.lane_length + 5; z += 40) {
      Visual(scene, "LightPole", Meshes::Cylinder(), m.steel, {x, 7.5f, z}, {0.35f, 15, 0.35f},
             root);
      Visual(scene, "LampBank", Meshes::Box(), m.lamp, {x - s * 0.4f, 15.2f, z},
             {0.2f, 1.0f, 2.4f}, root);
    }
  }
}

void DressLayout(Scene& scene, GameObject& root, const LayoutSpec& spec) {
  const DressingMaterials m = MakeDressingMaterials(spec);
  DressGround(scene, root, spec, m);
  DressBarriers(scene, root, spec, m);
  DressGrounds(scene, root, spec, m);
  // The arena's side and end walls; its roof stays undrawn so the sun still lights the lane.
  for (const Wall& wall : spec.walls)
    if (wall.center.y < wall.size.y)
      Visual(scene, "WallMesh", Meshes::Box(), m.concrete, wall.center, wall.size, root);
}

GameObject* BuildLayout(Scene& scene, const LayoutSpec& spec) {
  const std::string_view path = spec.path;
  GameObject* root = scene.CreateGameObject(std::string(path.substr(path.rfind('/') + 1)));

  GameObject* lane = Child(scene, "Lane", *root, {0, 0, 0});
  lane->SetLayer(Layers::NameToLayer("Ground"));
  lane->AddComponent<PlaneCollider>()->sharedMaterial = &kLaneDirt;

  // From 10 m behind the start line to 10 m past the end of the dirt.
  const float barrier_length = spec.lane_length + 20;
  const float barrier_z = spec.lane_length / 2;
  AddBox(scene, "BarrierLeft", *root,
         {{-spec.barrier_x, 0.5f, barrier_z}, {0.6f, 1, barrier_length}});
  AddBox(scene, "BarrierRight", *root,
         {{spec.barrier_x, 0.5f, barrier_z}, {0.6f, 1, barrier_length}});
  int wall_number = 0;
  for (const Wall& wall : spec.walls)
    AddBox(scene, ("Wall" + std::to_string(++wall_number)).c_str(), *root, wall);

  for (const Vector3& at : spec.pits) {
    GameObject* spawn = Child(scene, std::string(kPitSpawnName), *root, at);
    spawn->transform().SetLocalRotation(EulerToQuaternion({0, spec.pit_yaw, 0}));
  }
  DressLayout(scene, *root, spec);
  return root;
}

}  // namespace

const PhysicMaterial& LaneDirt() {
  return kLaneDirt;
}

void RegisterTrackLayouts() {
  for (const LayoutSpec& spec : Layouts())
    Resources::Register(std::string(spec.path),
                        [&spec](Scene& scene) { return BuildLayout(scene, spec); });
}

}  // namespace fp
