#include "content/track_scene.h"

#include "content/pull_screens.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/sky.h"
#include "engine/ui/widgets.h"
#include "game/presentation/car_cameras.h"
#include "game/pull/controller.h"
#include "game/pull/sled_controller.h"

namespace fp {
namespace {

GameObject* Part(Scene& scene, const char* name, GameObject* parent, Vector3 local_position) {
  GameObject* part = scene.CreateGameObject(name, parent ? &parent->transform() : nullptr);
  part->transform().SetLocalPosition(local_position);
  return part;
}

// Skies of the grounds by day and by night, each with the ambient light it gives.
struct Sky {
  const char* material;
  Color ambient;
};
const Sky kDaySkies[] = {
    {"DaySkyClear", {0.78f, 0.80f, 0.84f, 1}},
    {"DaySkyHazy", {0.72f, 0.70f, 0.66f, 1}},
    {"DaySkyOvercast", {0.60f, 0.62f, 0.66f, 1}},
};
const Sky kNightSkies[] = {
    {"NightSkyFloodlit", {0.42f, 0.42f, 0.48f, 1}},
    {"NightSkyMoonlit", {0.30f, 0.32f, 0.42f, 1}},
};

// Scene data of the set-up: skies, the arena's exhaust hose, the lane's dirt effect, the
// bleacher camera and the pit spawn points a layout without its own would use.
void BuildDressing(Scene& scene, Controller& c) {
  for (const Sky& sky : kDaySkies) {
    c.day_skyboxes.emplace_back(sky.material);
    c.day_ambient_color.push_back(sky.ambient);
  }
  for (const Sky& sky : kNightSkies) {
    c.night_skyboxes.emplace_back(sky.material);
    c.night_ambient_color.push_back(sky.ambient);
  }
  c.ambient_light = {0.55f, 0.52f, 0.48f, 1};  // the arena's own lights

  GameObject* tube = Part(scene, "ExhaustTube", nullptr, {0, 4, -14});
  tube->SetActive(false);
  c.exhaust_tube = tube;
  GameObject* dirt = Part(scene, "TrackDirt", nullptr, {0, 0, 2});
  dirt->SetActive(false);
  c.track_dirt_ps = dirt;
  c.track_dirt_color_min = {0.45f, 0.34f, 0.22f, 1};
  c.track_dirt_color_max = {0.62f, 0.48f, 0.32f, 1};

  GameObject* bleachers = Part(scene, "BleacherCamera", nullptr, {18, 6, 30});
  bleachers->SetTag("BleacherCamera");
  bleachers->AddComponent<CarCameras>();
  bleachers->transform().LookAt({0, 1, 22});
  // Below every other camera: it draws only when the camera cycle leaves it the one active.
  auto* bleacher_view = bleachers->AddComponent<Camera>();
  bleacher_view->fieldOfView = 50;
  bleacher_view->farClipPlane = 900;
  bleacher_view->depth = -1;

  for (int i = 0; i < 3; ++i)
    c.pit_spawns.emplace_back(Part(scene, "PitSpawn", nullptr, {-12, 0, 4.0f + 8 * i}));
}

struct SledMaterials {
  MaterialRef yellow, steel, weight, tyre, dark;
};

SledMaterials MakeSledMaterials() {
  SledMaterials m;
  m.yellow = MakeLitMaterial("SledYellow", {0.95f, 0.72f, 0.10f, 1});
  m.yellow->smoothness = 0.55f;
  m.steel = MakeLitMaterial("SledSteel", {0.85f, 0.86f, 0.88f, 1}, "Materials/metal");
  m.steel->metallic = 0.8f;
  m.steel->smoothness = 0.45f;
  m.weight = MakeLitMaterial("SledWeights", {0.52f, 0.53f, 0.55f, 1}, "Materials/metal");
  m.weight->metallic = 0.3f;
  m.weight->smoothness = 0.3f;
  m.tyre = MakeLitMaterial("SledTyre", {0.10f, 0.10f, 0.10f, 1});
  m.tyre->smoothness = 0.3f;
  m.dark = MakeLitMaterial("SledFrame", {0.12f, 0.12f, 0.13f, 1});
  return m;
}

GameObject* Visual(Scene& scene, const char* name, MeshRef mesh, const MaterialRef& material,
                 GameObject* parent, Vector3 local_position, Vector3 scale) {
  return CreateMeshObject(scene, name, std::move(mesh), material, local_position, scale,
                          &parent->transform());
}

// A wheel's tyre and hub, the axle along x like the sled's own wheel parts.
void SledWheelMesh(Scene& scene, const SledMaterials& m, GameObject* wheel, float diameter,
                   float width) {
  Visual(scene, "SledTyreMesh", Meshes::Cylinder(), m.tyre, wheel, {0, 0, 0},
       {diameter, width, diameter})
      ->transform()
      .SetLocalEulerAngles({0, 0, 90});
  Visual(scene, "SledHubMesh", Meshes::Cylinder(), m.yellow, wheel, {0, 0, 0},
       {diameter * 0.5f, width + 0.02f, diameter * 0.5f})
      ->transform()
      .SetLocalEulerAngles({0, 0, 90});
}

// Meshes on the sled's working parts: each hangs under the part the sled controller moves,
// so the box slides up the frame and the pan sinks with them. `k` shrinks the junior sled.
struct SledParts {
  GameObject *sled, *box, *pan, *hitch;
  const std::array<Ref<GameObject>, 5>& weights;
  std::vector<GameObject*> wheels;
  float box_z, pan_z;  // m along the sled, where the box starts and where the pan sits
};

void DressSled(Scene& scene, const SledMaterials& m, const SledParts& p, float k,
               float front_wheel_d, float rear_wheel_d) {
  const float frame_length = p.pan_z - p.box_z + 3.4f * k;
  const float frame_z = (p.pan_z + p.box_z) / 2 - 0.3f * k;
  for (float s : {-1.0f, 1.0f})
    Visual(scene, "SledRail", Meshes::Box(), m.yellow, p.sled, {s * 0.8f * k, 0.7f * k, frame_z},
         {0.18f * k, 0.3f * k, frame_length});
  Visual(scene, "SledDeck", Meshes::Box(), m.dark, p.sled, {0, 0.6f * k, frame_z},
       {1.5f * k, 0.08f, frame_length});
  Visual(scene, "SledTower", Meshes::Box(), m.yellow, p.sled, {0, 1.8f * k, p.pan_z - 1.6f * k},
       {0.3f * k, 2.4f * k, 0.3f * k});
  const float hitch_z = p.hitch ? p.hitch->transform().localPosition().z : p.pan_z + 2 * k;
  Visual(scene, "SledTongue", Meshes::Box(), m.yellow, p.sled, {0, 0.6f * k, (p.pan_z + hitch_z) / 2},
       {0.25f * k, 0.2f * k, hitch_z - p.pan_z});
  Visual(scene, "BoxMesh", Meshes::Box(), m.yellow, p.box, {0, -0.1f * k, 0},
       {2.3f * k, 0.8f * k, 2.6f * k});
  for (int i = 0; i < 5; ++i)
    Visual(scene, "WeightMesh", Meshes::Box(), m.weight, p.weights[i].get(), {0, 0.5f * k, 0},
         {2.0f * k, 0.32f * k, 2.2f * k});
  // The junior sled has no pan part of its own, so its pan is a fixed plate.
  Visual(scene, "PanMesh", Meshes::Box(), m.steel, p.pan ? p.pan : p.sled,
       p.pan ? Vector3{0, -0.2f, 0} : Vector3{0, 0.15f, p.pan_z}, {2.6f * k, 0.16f * k, 1.2f * k});
  for (size_t i = 0; i < p.wheels.size(); ++i)
    SledWheelMesh(scene, m, p.wheels[i], i < 2 ? front_wheel_d : rear_wheel_d, 0.4f * k);
}

// Afternoon sun over the arena camera's shoulder, so the pre-pull view sees lit faces.
void BuildSun(Scene& scene) {
  GameObject* sun_object = scene.CreateGameObject("Sun");
  auto* sun = sun_object->AddComponent<Light>();
  RenderSettings& rs = RenderSettings::Of(scene);
  rs.ApplySky(Skies::Day(0), sun);
  sun_object->transform().SetEulerAngles({40, 140, 0});
  sun->intensity = 1.35f;
  rs.ambientLight = {0.42f, 0.46f, 0.55f, 1};
}

GameObject* BuildSled(Scene& scene, SledController*& sled_out) {
  GameObject* sled = scene.CreateGameObject("Sled");
  sled->SetLayer(Layers::NameToLayer("Sled"));
  auto* s = sled->AddComponent<SledController>();
  GameObject* root = Part(scene, "RotateRoot", sled, {0, 0, 0});
  s->rotate_root = root;

  GameObject* big = Part(scene, "BigSled", root, {0, 0, -6});
  s->big_sled = big;
  GameObject* box = Part(scene, "Box", big, {0, 1.2f, -4});
  s->box = box;
  s->box_start_location = -4;
  for (int i = 0; i < 5; ++i)
    s->weights[i] = Part(scene, ("Weight" + std::to_string(i + 1)).c_str(), box, {0, 0.4f * i, 0});
  GameObject* pan = Part(scene, "Pan", big, {0, 0.35f, 3.2f});
  s->pan = pan;
  s->pan_start_location = 0.35f;
  s->dirt_pile = Part(scene, "DirtPile", big, {0, 0, 4});
  s->front_wheel_left = Part(scene, "FrontWheelLeft", big, {-1.1f, 0.45f, 2.6f});
  s->front_wheel_right = Part(scene, "FrontWheelRight", big, {1.1f, 0.45f, 2.6f});
  for (float x : {-1.2f, 1.2f})
    s->rear_wheels.push_back(Part(scene, x < 0 ? "RearWheelLeft" : "RearWheelRight", big, {x, 0.6f, -5}));
  s->chain_hitch = Part(scene, "ChainHitch", big, {0, 0.6f, 5.2f});

  GameObject* small = Part(scene, "SmallSled", root, {0, 0, -4});
  small->SetActive(false);
  s->small_sled = small;
  GameObject* box_jr = Part(scene, "BoxJr", small, {0, 0.8f, -3});
  s->box_jr = box_jr;
  s->bstl_jr = -3;
  for (int i = 0; i < 5; ++i)
    s->weights_jr[i] = Part(scene, ("WeightJr" + std::to_string(i + 1)).c_str(), box_jr, {0, 0.3f * i, 0});
  s->fwl_jr = Part(scene, "FrontWheelLeftJr", small, {-0.8f, 0.35f, 2});
  s->fwr_jr = Part(scene, "FrontWheelRightJr", small, {0.8f, 0.35f, 2});
  for (float x : {-0.9f, 0.9f})
    s->rear_wheels_jr.push_back(Part(scene, x < 0 ? "RearWheelLeftJr" : "RearWheelRightJr", small, {x, 0.45f, -3.5f}));

  const SledMaterials m = MakeSledMaterials();
  DressSled(scene, m,
            {big, box, pan, s->chain_hitch.get(), s->weights,
             {s->front_wheel_left.get(), s->front_wheel_right.get(), s->rear_wheels[0].get(),
              s->rear_wheels[1].get()},
             -4, 3.2f},
            1, 0.9f, 1.2f);
  DressSled(scene, m,
            {small, box_jr, nullptr, nullptr, s->weights_jr,
             {s->fwl_jr.get(), s->fwr_jr.get(), s->rear_wheels_jr[0].get(),
              s->rear_wheels_jr[1].get()},
             -3, 2.2f},
            0.7f, 0.7f, 0.9f);

  GameObject* framing = Part(scene, "SledExhaustFraming", big, {0, 3, 3});
  framing->SetActive(false);
  s->SledExhaustFraming = framing;
  sled_out = s;
  return sled;
}

}  // namespace

// The controller comes first so that its start-up, which places the track and the vehicle,
// runs before the sled's.
void BuildTrackScene(Scene& scene) {
  GameObject* controller_object = scene.CreateGameObject("Controller");
  controller_object->SetTag("Controller");
  auto* controller = controller_object->AddComponent<Controller>();

  GameObject* arena = scene.CreateGameObject("ArenaCamera");
  arena->transform().SetPosition({-25, 12, 40});
  controller->arena_camera = arena->AddComponent<CarCameras>();
  arena->transform().LookAt({0, 1, 8});
  auto* arena_view = arena->AddComponent<Camera>();
  arena_view->fieldOfView = 45;
  arena_view->farClipPlane = 900;
  // Above the vehicle's cameras, so the pre-pull screen shows the track until the pull
  // turns the arena camera off.
  arena_view->depth = 10;
  BuildSun(scene);

  SledController* sled_controller = nullptr;
  controller->sled = BuildSled(scene, sled_controller);
  controller->sled_controller = sled_controller;
  BuildDressing(scene, *controller);
  BuildPullScreens(*controller_object, *controller);
}

}  // namespace fp
