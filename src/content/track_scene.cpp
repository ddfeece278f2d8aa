#include "content/track_scene.h"

#include "content/browser_notice.h"
#include "content/pull_screens.h"
#include "content/replay_scene.h"
#include "content/rival_roster.h"
#include "content/sky_presets.h"
#include "content/track_layouts.h"
#include "content/vehicle_rig.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/platform/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality.h"
#include "engine/render/render_settings.h"
#include "engine/render/sky.h"
#include "engine/ui/widgets.h"
#include "game/career/scene_controller.h"
#include "game/common/classes.h"
#include "game/presentation/car_cameras.h"
#include "game/pull/controller.h"
#include "game/pull/sled_controller.h"
#include "game/pull/vehicle_controller.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    {"Clear noon", {0.50f, 0.54f, 0.62f, 1}},
    {"Hazy afternoon", {0.55f, 0.56f, 0.58f, 1}},
    {"Golden evening", {0.52f, 0.45f, 0.45f, 1}},
    {"Overcast", {0.60f, 0.62f, 0.66f, 1}},
};
// At night the sky gives little light: the lane is lit by the venue's floodlights, each
// with its own pool, and what lies beyond them is dark.
const Sky kNightSkies[] = {
    {"Town glow", {0.13f, 0.12f, 0.14f, 1}},
    {"Moonlit clear", {0.10f, 0.11f, 0.15f, 1}},
    {"Dark starry", {0.09f, 0.09f, 0.12f, 1}},
};

constexpr float kArenaCameraDistance = 25;  // m; indoors the stands come closer
constexpr float kIndoorArenaCameraDistance = 14;

std::optional<DirectPull>& PendingDirectPull() {
  static std::optional<DirectPull> pending;
  return pending;
}

const CatalogueVehicle* FindCatalogueVehicle(std::string_view id) {
  for (const CatalogueVehicle& vehicle : VehicleCatalogue::Current().vehicles)
    if (vehicle.id == id) return &vehicle;
  return nullptr;
}

constexpr std::string_view kLevels[] = {"County", "State", "Regional", "National",
                                        "Grand National"};

// The hitch chain between the vehicle's drawbar and the sled's hitch: links laid along the
// line between the two, sagging a little, stretched to the distance every frame after the
// vehicle has aimed its drawbar.
class HitchChain : public Component {
 public:
  Ref<GameObject> from;  // the vehicle's chain part
  Ref<GameObject> to;    // the sled's chain hitch
  static constexpr int kLinks = 14;

  void Build(Scene& scene) {
    MaterialRef steel = MakeLitMaterial("ChainSteel", {0.55f, 0.56f, 0.58f, 1}, "Materials/metal");
    steel->metallic = 0.8f;
    steel->smoothness = 0.5f;
    for (int i = 0; i < kLinks; ++i) {
      GameObject* link = CreateMeshObject(scene, "ChainLink", Meshes::Tube(), steel, {0, 0, 0},
                                          {0.07f, 0.025f, 1.0f}, &transform());
      link->transform().SetLocalEulerAngles({0, 0, i % 2 ? 90.0f : 0.0f});
      links_.emplace_back(link);
    }
  }

  void LateUpdate() override {
    if (!from || !to) return;
    const Vector3 a = from->transform().position();
    const Vector3 b = to->transform().position();
    const Vector3 d = b - a;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length < 0.05f) return;
    transform().SetPosition(a);
    transform().SetRotation(LookRotation(d / length));
    const float pitch = length / kLinks;
    const float sag = std::min(0.12f, 0.05f * length);
    for (int i = 0; i < static_cast<int>(links_.size()); ++i) {
      if (!links_[i]) continue;
      const float t = (static_cast<float>(i) + 0.5f) / kLinks;
      Transform& link = links_[i]->transform();
      link.SetLocalPosition({0, -4 * sag * t * (1 - t), t * length});
      link.SetLocalScale({0.07f, 0.025f, pitch * 1.45f});
    }
  }

 private:
  std::vector<Ref<GameObject>> links_;
};

// Brings the pull's draw of day or night, sky and ambient light to the screen: the scene's
// render settings and sun follow what the controller's start-up chose. A pull started from
// the command line first gets its own day or night, and later its camera.
class TrackAtmosphere : public Component {
 public:
  Ref<Controller> controller;
  Ref<Light> sun;
  Color dirt_min, dirt_max;  // the lane dirt's colours before the ambient tints them
  std::optional<DirectPull> direct;

  void Start() override {
    Controller* c = controller.get();
    if (!c) return;
    if (direct && !c->sc.get()) direct.reset();
    if (direct && !direct->indoor && !c->sc->is_indoor_arena) ForceDayOrNight(*c);
    Apply(*c);
    ConnectSled(*c);
    PlaceCameras(*c);
  }

  void Update() override {
    if (!direct || direct->camera <= 0) return;
    Controller* c = controller.get();
    VehicleController* vc = c ? c->vc.get() : nullptr;
    if (!vc) {
      direct.reset();
      return;
    }
    // The vehicle's own cameras join the cycle in its start-up, a frame after the pull's.
    if (vc->cameras.empty() || vc->cameras_list.empty() ||
        vc->cameras_list.front() != vc->cameras.front())
      return;
    c->PullButton();
    const int count = static_cast<int>(vc->cameras_list.size());
    if (direct->camera > count)
      Log::Warning("--camera " + std::to_string(direct->camera) + ": the vehicle has " +
                   std::to_string(count) + " camera(s); showing the last");
    for (int i = 1; i < std::min(direct->camera, count); ++i) vc->SwitchCameras(false);
    direct.reset();
  }

 private:
  void PlaceCameras(Controller& c) {
    const bool indoor = c.sc && c.sc->is_indoor_arena;
    if (CarCameras* arena = c.arena_camera.get(); arena && indoor)
      arena->distance = kIndoorArenaCameraDistance;
    if (CarCameras* bleachers = c.bleacher_camera.get(); bleachers && c.track_layout) {
      bleachers->transform().SetPosition(TrackBleacherView(c.track_layout->name()));
      bleachers->dont_move = true;
    }
  }

  // The chain from the vehicle's drawbar to the sled; indoors the hood's boom turns to the
  // vehicle's stack.
  void ConnectSled(Controller& c) {
    VehicleController* vc = c.vc.get();
    SledController* sled = c.sled_controller.get();
    if (!vc || !sled) return;
    if (vc->chain && sled->chain_hitch) {
      GameObject* chain_object = CreateGameObject("HitchChain");
      auto* chain = chain_object->AddComponent<HitchChain>();
      chain->from = vc->chain;
      chain->to = sled->chain_hitch;
      chain->Build(SceneManager::GetActiveScene());
    }
    if (c.sc && c.sc->is_indoor_arena) {
      if (vc->exhaust_tube)
        sled->SLE_Lookat = vc->exhaust_tube;
      else if (!vc->exhausts.empty())
        sled->SLE_Lookat = vc->exhausts.front();
    }
  }

  void ForceDayOrNight(Controller& c) {
    const bool night = direct->night;
    c.day_lm = !night;
    c.night_lm = night;
    c.sc->day_lm = !night;
    const auto& skies = night ? c.night_skyboxes : c.day_skyboxes;
    const auto& lights = night ? c.night_ambient_color : c.day_ambient_color;
    if (skies.empty()) return;
    const size_t index = static_cast<size_t>(std::max(c.sc->skybox_num, 0)) % skies.size();
    c.sc->skybox_num = static_cast<int>(index);
    c.skybox = skies[index];
    if (index < lights.size()) c.ambient_light = lights[index];
    if (c.track_dirt_ps && c.track_dirt_ps->activeSelf()) {
      const Color a = c.ambient_light;
      c.track_dirt_color_min = {dirt_min.r * a.r, dirt_min.g * a.g, dirt_min.b * a.b, dirt_min.a};
      c.track_dirt_color_max = {dirt_max.r * a.r, dirt_max.g * a.g, dirt_max.b * a.b, dirt_max.a};
    }
  }

  void Apply(Controller& c) {
    RenderSettings& rs = RenderSettings::Active();
    Light* light = sun.get();
    const bool indoor = c.sc && c.sc->is_indoor_arena;
    if (indoor) {
      // Under the roof: the arena's lamps, no sky light, no haze.
      rs.ApplySky(Skies::IndexOf("Town glow") >= 0 ? Skies::IndexOf("Town glow") : Skies::Night(0),
                  light);
      rs.fog = false;
      if (light) {
        light->transform().SetEulerAngles({70, 150, 0});
        light->color = {1.0f, 0.95f, 0.86f, 1};
        light->intensity = 0.9f;
      }
    } else {
      int index = c.skybox.empty() ? -1 : Skies::IndexOf(c.skybox);
      if (index < 0) index = c.night_lm ? Skies::Night(0) : Skies::Day(0);
      rs.ApplySky(index, light);
      if (light && !Skies::Get(index).night) {
        // Keep the sun's height but bring it round behind the arena camera, so the pre-pull
        // view sees lit faces.
        Vector3 e = Skies::Get(index).suggested_light_euler;
        light->transform().SetEulerAngles({e.x, 140, 0});
      } else if (light) {
        // At night the moon: faint and blue, high enough to give the stands a shape. The
        // floodlights do the lighting.
        light->transform().SetEulerAngles({55, 120, 0});
        light->color = {0.62f, 0.70f, 0.95f, 1};
        light->intensity = 0.16f;
        light->shadowStrength = 0.5f;
        // Beyond the floodlit grounds the country fades into the dark.
        rs.fog = true;
        rs.fogColor = {0.05f, 0.06f, 0.09f, 1};
        rs.fogDensity = 0.011f;
      }
    }
    rs.ambientLight = c.ambient_light;
    if (GameObject* layout = c.track_layout.get())
      if (auto* lamps = layout->GetComponent<TrackLamps>()) lamps->SetNight(c.night_lm);
    if (GameObject* vehicle = c.vehicle.get())
      if (Transform* lights = vehicle->transform().Find(kNightLightsName))
        lights->gameObject().SetActive(c.night_lm && !indoor);
  }
};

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
  const float rear_z = p.box_z - 1.8f * k;
  const float front_z = p.pan_z + 0.4f * k;
  const float frame_length = front_z - rear_z;
  const float frame_z = (front_z + rear_z) / 2;
  // The frame: two deep rails the box rides on, cross members, a deck plate between.
  for (float s : {-1.0f, 1.0f})
    Visual(scene, "SledRail", Meshes::Box(), m.yellow, p.sled, {s * 0.85f * k, 0.75f * k, frame_z},
           {0.2f * k, 0.32f * k, frame_length});
  for (float z = rear_z + 0.3f * k; z < front_z; z += 1.6f * k)
    Visual(scene, "SledCrossMember", Meshes::Box(), m.dark, p.sled, {0, 0.7f * k, z},
           {1.6f * k, 0.16f * k, 0.16f * k});
  Visual(scene, "SledDeck", Meshes::Box(), m.dark, p.sled, {0, 0.62f * k, frame_z},
         {1.5f * k, 0.06f, frame_length});
  // The operator's seat at the back, under a roll cage with a roof.
  const float cab_z = rear_z + 0.7f * k;
  Visual(scene, "SledSeat", Meshes::Box(), m.dark, p.sled, {0, 1.25f * k, cab_z},
         {0.6f * k, 0.5f * k, 0.6f * k});
  Visual(scene, "SledSeatBack", Meshes::Box(), m.dark, p.sled, {0, 1.7f * k, cab_z - 0.3f * k},
         {0.6f * k, 0.8f * k, 0.1f * k});
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-0.5f, 0.5f})
      Visual(scene, "SledCagePost", Meshes::Cylinder(), m.steel, p.sled,
             {sx * 0.55f * k, 1.85f * k, cab_z + sz * k}, {0.07f * k, 2.3f * k, 0.07f * k});
  Visual(scene, "SledCageRoof", Meshes::Box(), m.yellow, p.sled, {0, 3.0f * k, cab_z},
         {1.3f * k, 0.08f * k, 1.2f * k});
  // The tongue: two bars that meet at the hitch in front of the pan.
  const float hitch_z = p.hitch ? p.hitch->transform().localPosition().z : p.pan_z + 2 * k;
  const float tongue = hitch_z - p.pan_z;
  for (float s : {-1.0f, 1.0f}) {
    GameObject* bar = Visual(scene, "SledTongue", Meshes::Box(), m.yellow, p.sled,
                             {s * 0.35f * k, 0.62f * k, (p.pan_z + hitch_z) / 2},
                             {0.16f * k, 0.16f * k, tongue * 1.08f});
    bar->transform().SetLocalEulerAngles({0, -s * std::atan2(0.7f * k, tongue) * 57.3f, 0});
  }
  if (p.hitch)
    Visual(scene, "SledClevis", Meshes::Tube(), m.steel, p.hitch, {0, 0, 0},
           {0.22f * k, 0.08f * k, 0.22f * k});
  // The box that slides up the frame, with its weights stacked in and above it.
  Visual(scene, "BoxMesh", Meshes::Box(), m.yellow, p.box, {0, -0.1f * k, 0},
         {2.0f * k, 0.8f * k, 2.4f * k});
  Visual(scene, "BoxSkid", Meshes::Box(), m.dark, p.box, {0, -0.55f * k, 0},
         {1.9f * k, 0.1f * k, 2.3f * k});
  for (int i = 0; i < 5; ++i)
    Visual(scene, "WeightMesh", Meshes::Box(), m.weight, p.weights[i].get(), {0, 0.5f * k, 0},
           {1.8f * k, 0.34f * k, 2.1f * k});
  // The pan: a skid plate tipped up at the front. The junior sled has no pan part of its
  // own, so its pan is fixed to the frame.
  GameObject* pan = Visual(scene, "PanMesh", Meshes::Box(), m.steel, p.pan ? p.pan : p.sled,
                           p.pan ? Vector3{0, -0.22f, 0} : Vector3{0, 0.15f, p.pan_z},
                           {2.4f * k, 0.12f * k, 1.3f * k});
  pan->transform().SetLocalEulerAngles({-8, 0, 0});
  for (float s : {-1.0f, 1.0f})
    Visual(scene, "PanUpright", Meshes::Box(), m.yellow, p.sled,
           {s * 0.85f * k, 0.55f * k, p.pan_z}, {0.18f * k, 0.5f * k, 0.3f * k});
  // Rear axle and dual rear tyres, single front tyres.
  Visual(scene, "SledAxle", Meshes::Cylinder(), m.dark, p.sled,
         {0, rear_wheel_d * 0.5f,
          p.wheels.size() > 2 ? p.wheels[2]->transform().localPosition().z : rear_z},
         {0.14f * k, 2.6f * k, 0.14f * k})
      ->transform()
      .SetLocalEulerAngles({0, 0, 90});
  for (size_t i = 0; i < p.wheels.size(); ++i) {
    const bool rear = i >= 2;
    SledWheelMesh(scene, m, p.wheels[i], rear ? rear_wheel_d : front_wheel_d, 0.42f * k);
    if (rear) {
      GameObject* dual =
          Part(scene, "RearDual", p.wheels[i], {(i == 2 ? -0.46f : 0.46f) * k, 0, 0});
      SledWheelMesh(scene, m, dual, rear_wheel_d, 0.42f * k);
    }
  }
}

// The pile of dirt the pan shoves ahead of it; the sled controller grows it with the distance.
void DressDirtPile(Scene& scene, GameObject* pile) {
  MaterialRef dirt =
      MakeLitMaterial("SledDirtPile", {0.62f, 0.47f, 0.33f, 1}, "Tracks/dirt_plain", {2, 2});
  dirt->smoothness = 0.05f;
  Visual(scene, "DirtPileMesh", Meshes::Sphere(), dirt, pile, {0, 0, 0.3f}, {2.6f, 0.9f, 1.3f});
  pile->transform().SetLocalScale({0, 0, 0});
}

// The hood frame of the indoor arena: two uprights at the pan and a boom, turned by its joint
// towards the vehicle's stack, with the hood at its end and a flexible hose up to the roof.
void DressExhaustFraming(Scene& scene, const SledMaterials& m, SledController& s,
                         GameObject* framing) {
  for (float x : {-1.0f, 1.0f})
    Visual(scene, "FramingUpright", Meshes::Box(), m.yellow, framing, {x * 1.0f, 2.15f, 0},
           {0.16f, 4.3f, 0.16f});
  Visual(scene, "FramingBeam", Meshes::Box(), m.yellow, framing, {0, 4.3f, 0},
         {2.2f, 0.18f, 0.18f});
  GameObject* joint = Part(scene, "SledExhaustJoint", framing, {0, 4.3f, 0.1f});
  s.SledExhaustJoint = joint;
  Visual(scene, "FramingBoom", Meshes::Box(), m.yellow, joint, {0, 0, 2.2f}, {0.14f, 0.14f, 4.4f});
  Visual(scene, "ExhaustHood", Meshes::Cone(), m.dark, joint, {0, 0, 4.5f}, {0.9f, 0.6f, 0.9f})
      ->transform()
      .SetLocalEulerAngles({90, 0, 0});
}

// Afternoon sun over the arena camera's shoulder, so the pre-pull view sees lit faces.
Light* BuildSun(Scene& scene) {
  GameObject* sun_object = scene.CreateGameObject("Sun");
  auto* sun = sun_object->AddComponent<Light>();
  RenderSettings& rs = RenderSettings::Of(scene);
  rs.ApplySky(Skies::Day(0), sun);
  sun_object->transform().SetEulerAngles({40, 140, 0});
  sun->intensity = 1.35f;
  rs.ambientLight = {0.42f, 0.46f, 0.55f, 1};
  return sun;
}

GameObject* BuildSled(Scene& scene, SledController*& sled_out) {
  GameObject* sled = scene.CreateGameObject("Sled");
  sled->SetLayer(Layers::NameToLayer("Sled"));
  auto* s = sled->AddComponent<SledController>();
  GameObject* root = Part(scene, "RotateRoot", sled, {0, 0, 0});
  s->rotate_root = root;

  // The sled's hitch sits a chain's length behind the vehicle's drawbar.
  GameObject* big = Part(scene, "BigSled", root, {0, 0, -8.6f});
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
    s->rear_wheels.push_back(
        Part(scene, x < 0 ? "RearWheelLeft" : "RearWheelRight", big, {x, 0.6f, -5}));
  s->chain_hitch = Part(scene, "ChainHitch", big, {0, 0.6f, 5.2f});

  GameObject* small = Part(scene, "SmallSled", root, {0, 0, -5.8f});
  small->SetActive(false);
  s->small_sled = small;
  GameObject* box_jr = Part(scene, "BoxJr", small, {0, 0.8f, -3});
  s->box_jr = box_jr;
  s->bstl_jr = -3;
  for (int i = 0; i < 5; ++i)
    s->weights_jr[i] =
        Part(scene, ("WeightJr" + std::to_string(i + 1)).c_str(), box_jr, {0, 0.3f * i, 0});
  s->fwl_jr = Part(scene, "FrontWheelLeftJr", small, {-0.8f, 0.35f, 2});
  s->fwr_jr = Part(scene, "FrontWheelRightJr", small, {0.8f, 0.35f, 2});
  for (float x : {-0.9f, 0.9f})
    s->rear_wheels_jr.push_back(
        Part(scene, x < 0 ? "RearWheelLeftJr" : "RearWheelRightJr", small, {x, 0.45f, -3.5f}));

  const SledMaterials m = MakeSledMaterials();
  DressSled(scene, m,
            {big,
             box,
             pan,
             s->chain_hitch.get(),
             s->weights,
             {s->front_wheel_left.get(), s->front_wheel_right.get(), s->rear_wheels[0].get(),
              s->rear_wheels[1].get()},
             -4,
             3.2f},
            1, 0.9f, 1.2f);
  DressSled(
      scene, m,
      {small,
       box_jr,
       nullptr,
       nullptr,
       s->weights_jr,
       {s->fwl_jr.get(), s->fwr_jr.get(), s->rear_wheels_jr[0].get(), s->rear_wheels_jr[1].get()},
       -3,
       2.2f},
      0.7f, 0.7f, 0.9f);

  DressDirtPile(scene, s->dirt_pile.get());
  GameObject* framing = Part(scene, "SledExhaustFraming", big, {0, 0.6f, 3.9f});
  DressExhaustFraming(scene, m, *s, framing);
  framing->SetActive(false);
  s->SledExhaustFraming = framing;
  sled_out = s;
  return sled;
}

void DressExhaustTube(Scene& scene, GameObject* tube) {
  MaterialRef hose = MakeLitMaterial("ExhaustHose", {0.78f, 0.80f, 0.82f, 1}, "Materials/metal");
  hose->metallic = 0.7f;
  hose->smoothness = 0.5f;
  constexpr float kRise = 8.4f;  // m up to the duct's trolley
  constexpr int kRings = 14;
  for (int i = 0; i < kRings; ++i) {
    const float t = (static_cast<float>(i) + 0.5f) / kRings;
    // Corrugated: every other ring a little fatter.
    const float d = i % 2 ? 0.62f : 0.55f;
    Visual(scene, "HoseRing", Meshes::Cylinder(), hose, tube, {0, t * kRise, -0.8f * t * t},
           {d, kRise / kRings * 1.02f, d});
  }
  Visual(scene, "HoseTrolley", Meshes::Box(), hose, tube, {0, kRise + 0.2f, -0.8f},
         {1.4f, 0.4f, 1.0f});
}

// Scene data of the set-up: skies, the arena's exhaust hose, the lane's dirt effect, the
// bleacher camera and the pit spawn points a layout without its own would use.
void BuildDressing(Scene& scene, Controller& c, SledController& sled) {
  for (const Sky& sky : kDaySkies) {
    c.day_skyboxes.emplace_back(sky.material);
    c.day_ambient_color.push_back(sky.ambient);
  }
  for (const Sky& sky : kNightSkies) {
    c.night_skyboxes.emplace_back(sky.material);
    c.night_ambient_color.push_back(sky.ambient);
  }
  c.ambient_light = {0.55f, 0.52f, 0.48f, 1};  // the arena's own lights

  // The arena's hose rises from the sled's hood frame to a trolley in the roof duct and
  // travels down the lane with the sled.
  GameObject* tube = Part(scene, "ExhaustTube", sled.big_sled.get(), {0, 4.9f, 3.9f});
  DressExhaustTube(scene, tube);
  tube->SetActive(false);
  c.exhaust_tube = tube;
  GameObject* dirt = Part(scene, "TrackDirt", nullptr, {0, 0, 2});
  dirt->SetActive(false);
  c.track_dirt_ps = dirt;
  c.track_dirt_color_min = {0.45f, 0.34f, 0.22f, 1};
  c.track_dirt_color_max = {0.62f, 0.48f, 0.32f, 1};

  GameObject* bleachers = Part(scene, "BleacherCamera", nullptr, {18, 6, 30});
  bleachers->SetTag("BleacherCamera");
  auto* bleacher_rig = bleachers->AddComponent<CarCameras>();
  bleacher_rig->dont_move = true;
  bleacher_rig->zoom_to_target = 0.4f;  // a spectator's view, zoomed in on the vehicle
  bleachers->transform().LookAt({0, 1, 22});
  // Below every other camera: it draws only when the camera cycle leaves it the one active.
  auto* bleacher_view = bleachers->AddComponent<Camera>();
  bleacher_view->fieldOfView = 50;
  bleacher_view->farClipPlane = 900;
  bleacher_view->depth = -1;

  for (int i = 0; i < 3; ++i)
    c.pit_spawns.emplace_back(Part(scene, "PitSpawn", nullptr, {-12, 0, 4.0f + 8 * i}));
}

// The app-wide object as the garage would leave it when its pull button starts this pull.
void StartDirectPull(Scene& scene, const DirectPull& pull) {
  GameObject* object = GameObject::FindWithTag("SceneController");
  if (!object) {
    const Template* found = Resources::Load("SceneController");
    object = found ? found->build(scene) : nullptr;
  }
  auto* sc = object ? object->GetComponent<SceneController>() : nullptr;
  if (!sc) {
    Log::Error("direct pull: no SceneController to start the pull with");
    return;
  }
  const CatalogueVehicle* vehicle = FindCatalogueVehicle(pull.vehicle_id);
  sc->vehicle_to_pull = pull.vehicle_id;
  sc->competition_class = vehicle ? std::string(vehicle->class_name) : std::string();
  sc->competition_level = pull.level;
  sc->pulloff_round = false;
  sc->is_indoor_arena = pull.indoor;
  int quality = pull.quality;
  if (quality < 0) quality = Prefs::HasKey("quality_level") ? Prefs::GetInt("quality_level") : 2;
  Prefs::SetInt("quality_level", quality);
  QualitySettings::SetQualityLevel(quality);
  Log::Info("direct pull: " + pull.vehicle_id + " (" + sc->competition_class + ") at " +
            pull.level +
            (pull.indoor  ? ", indoors"
             : pull.night ? ", at night"
                          : ", by day"));
}

}  // namespace

// The controller comes first so that its start-up, which places the track and the vehicle,
// runs before the sled's.
void BuildTrackScene(Scene& scene) {
  UseGameSkies();
  GameObject* controller_object = scene.CreateGameObject("Controller");
  controller_object->SetTag("Controller");
  auto* controller = controller_object->AddComponent<Controller>();
  controller->rival_roster = GameRivalRoster();

  // The arena camera circles the vehicle slowly while the pull screen is up, starting from
  // behind and to its left, high enough to see the lane, the stands and the pits.
  GameObject* arena = scene.CreateGameObject("ArenaCamera");
  auto* arena_rig = arena->AddComponent<CarCameras>();
  arena_rig->distance = kArenaCameraDistance;
  arena_rig->height = 11;
  arena_rig->pitchAngle = -10;  // looks at a point 1 m above the vehicle
  arena_rig->yawAngle = 62;
  arena_rig->rotationDamping = 2;
  arena->transform().SetPosition(
      {-kArenaCameraDistance * 0.88f, 11, -kArenaCameraDistance * 0.47f});
  arena->transform().LookAt({0, 1, 0});
  controller->arena_camera = arena_rig;
  auto* arena_view = arena->AddComponent<Camera>();
  arena_view->fieldOfView = 45;
  arena_view->farClipPlane = 900;
  // Above the vehicle's cameras, so the pre-pull screen shows the track until the pull
  // turns the arena camera off.
  arena_view->depth = 10;
  Light* sun = BuildSun(scene);

  std::optional<DirectPull> direct = std::exchange(PendingDirectPull(), std::nullopt);
  if (direct) StartDirectPull(scene, *direct);

  SledController* sled_controller = nullptr;
  controller->sled = BuildSled(scene, sled_controller);
  controller->sled_controller = sled_controller;
  BuildDressing(scene, *controller, *sled_controller);
  BuildPullScreens(*controller_object, *controller);
  AddBrowserNotice(*controller_object);  // the results card's CHALLENGE

  // After the controller and the sled, so its start-up reads what theirs chose.
  GameObject* atmosphere_object = scene.CreateGameObject("TrackAtmosphere");
  auto* atmosphere = atmosphere_object->AddComponent<TrackAtmosphere>();
  atmosphere->controller = controller;
  atmosphere->sun = sun;
  atmosphere->dirt_min = controller->track_dirt_color_min;
  atmosphere->dirt_max = controller->track_dirt_color_max;
  atmosphere->direct = std::move(direct);

  // Last, so the recorder or the viewer finds everything the pull has.
  AddReplayParts(scene, *controller);
}

std::string CheckDirectPull(const DirectPull& pull) {
  const CatalogueVehicle* vehicle = FindCatalogueVehicle(pull.vehicle_id);
  if (!vehicle) return "there is no vehicle '" + pull.vehicle_id + "' in the catalogue";
  if (vehicle->folder.empty())
    return "the vehicle '" + pull.vehicle_id + "' has no model and cannot be pulled";
  if (std::find(std::begin(kLevels), std::end(kLevels), pull.level) == std::end(kLevels))
    return "there is no competition level '" + pull.level +
           "'; the levels are County, State, Regional, National and \"Grand National\"";
  if (pull.indoor) {
    if (pull.level != "National" && pull.level != "Grand National")
      return "the indoor arena is pulled at National and Grand National only";
    const auto pull_class = PullClassFromName(vehicle->class_name);
    if (pull_class && AlwaysPullsOutdoors(*pull_class))
      return "the " + std::string(vehicle->class_name) + " class never pulls indoors";
  }
  if (pull.camera < 0) return "the camera number must be 0 or more";
  if (pull.quality > 2 || pull.quality < -1) return "the graphics quality is 0, 1 or 2";
  return {};
}

void SetDirectPull(std::optional<DirectPull> pull) {
  PendingDirectPull() = std::move(pull);
}

}  // namespace fp
