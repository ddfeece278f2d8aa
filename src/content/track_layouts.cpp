#include "content/track_layouts.h"

#include "content/venue_data.h"
#include "content/venue_pieces.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physic_material.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/render/texture_painting.h"
#include "game/presentation/scenery.h"
#include "game/pull/controller.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fp {
namespace {

using namespace venue;

const PhysicMaterial kLaneDirt{"LaneDirt", 0.8f, 0.9f, 0};
const PhysicMaterial kConcrete{"Concrete", 0.7f, 0.8f, 0};

constexpr float kLaneLine = 4.8f;  // m, the lane-edge lines the out-of-bounds check watches

// ---------------------------------------------------------------- helpers --

// The ground's and the lane's meshes follow from the layout alone and are a good part of
// building a track scene: every later load of a layout (a pull-again, a pull-off, the next
// contest of a tool) shares the first one's. Nothing changes a mesh once built.
MeshRef LayoutMesh(std::string_view path, std::string_view part,
                   const std::function<MeshRef()>& build) {
  static std::map<std::string, MeshRef, std::less<>> built;
  std::string key = std::string(path) + "/" + std::string(part);
  auto it = built.find(key);
  if (it == built.end()) it = built.emplace(std::move(key), build()).first;
  return it->second;
}

float Smooth01(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

void AddCollider(Scene& scene, const char* name, GameObject& root, Vector3 center, Vector3 size) {
  GameObject* object = Child(scene, name, root, center);
  object->SetLayer(Layers::NameToLayer("Scenery"));
  auto* box = object->AddComponent<BoxCollider>();
  box->size = size;
  box->sharedMaterial = &kConcrete;
}

// ---------------------------------------------------------------- materials --

MaterialRef Lit(std::string name, Color color, std::string_view texture = {},
                Vector2 scale = {1, 1}, float smoothness = 0.2f) {
  MaterialRef m = MakeLitMaterial(std::move(name), color, texture, scale);
  m->smoothness = smoothness;
  return m;
}

Kit MakeKit(const VenueSpec& spec) {
  Kit k;
  const bool indoor = spec.indoor();
  // The lane: packed shoulders (layer 0) under the worked dirt of the pull's moisture (layer
  // 2), blended by the corners' alpha; TerrainDetailDistance picks layer 2 at start.
  k.lane = std::make_shared<Material>("LaneDirt", ShaderKind::terrain);
  k.lane->mainTexture = Textures::Find("Tracks/dirt_plain");
  k.lane->SetTexture("_SplatTex", Textures::Find("Tracks/dirt_dry"));
  k.lane->smoothness = 0.12f;
  k.ground = std::make_shared<Material>("Ground", ShaderKind::terrain);
  k.ground->mainTexture = Textures::Find(indoor ? "Tracks/dirt_plain" : "Tracks/grass");
  k.ground->SetTexture("_SplatTex", Textures::Find("Tracks/dirt_plain"));
  k.ground->smoothness = 0.06f;
  k.chalk = Lit("Chalk", {0.95f, 0.95f, 0.92f, 1}, {}, {1, 1}, 0.05f);
  k.concrete = Lit("Concrete", {1, 1, 1, 1}, "Materials/concrete", {0.6f, 0.6f});
  k.wood = Lit("Wood", {0.95f, 0.92f, 0.88f, 1}, "Materials/wood");
  k.wood_dark = Lit("WoodDark", {0.62f, 0.52f, 0.44f, 1}, "Materials/wood");
  k.aluminium = Lit("Aluminium", {0.80f, 0.82f, 0.85f, 1}, "Materials/metal", {1, 1}, 0.5f);
  k.aluminium->metallic = 0.6f;
  k.steel = Lit("Steel", {0.55f, 0.57f, 0.60f, 1}, "Materials/metal", {1, 1}, 0.4f);
  k.steel->metallic = 0.7f;
  k.paint_white = Lit("PaintWhite", {0.92f, 0.92f, 0.90f, 1}, {}, {1, 1}, 0.4f);
  k.paint_red = Lit("PaintRed", {0.78f, 0.12f, 0.10f, 1}, {}, {1, 1}, 0.45f);
  k.paint_blue = Lit("PaintBlue", {0.12f, 0.24f, 0.62f, 1}, {}, {1, 1}, 0.45f);
  k.paint_green = Lit("PaintGreen", {0.16f, 0.42f, 0.20f, 1}, {}, {1, 1}, 0.4f);
  k.paint_yellow = Lit("PaintYellow", {0.95f, 0.76f, 0.12f, 1}, {}, {1, 1}, 0.45f);
  k.canvas_white = Lit("CanvasWhite", {0.96f, 0.96f, 0.94f, 1}, {}, {1, 1}, 0.1f);
  k.canvas_red = Lit("CanvasRed", {0.82f, 0.16f, 0.14f, 1}, {}, {1, 1}, 0.1f);
  k.canvas_blue = Lit("CanvasBlue", {0.16f, 0.30f, 0.70f, 1}, {}, {1, 1}, 0.1f);
  k.lamp = std::make_shared<Material>("Lamp", ShaderKind::unlit);
  k.lamp->color = {0.95f, 0.95f, 0.88f, 1};
  k.lamps.push_back(k.lamp);
  k.board = Lit("BoardBlack", {0.06f, 0.06f, 0.07f, 1}, {}, {1, 1}, 0.3f);
  k.digit = std::make_shared<Material>("ScoreDigits", ShaderKind::unlit);
  k.digit->color = {1.0f, 0.62f, 0.10f, 1};
  k.digit->emission = {0.8f, 0.45f, 0.05f, 1};
  k.hay = Lit("Hay", {1.0f, 0.90f, 0.58f, 1}, "Tracks/dirt_plain", {1.5f, 1.5f}, 0.05f);
  k.spectator = Lit("Spectator", {1, 1, 1, 1}, {}, {1, 1}, 0.15f);
  k.dirt_mound = Lit("DirtMound", {0.95f, 0.90f, 0.85f, 1}, "Tracks/dirt_plain", {3, 3}, 0.08f);
  k.roof = Lit("Roof", {0.70f, 0.72f, 0.75f, 1}, "Materials/metal", {4, 4}, 0.3f);
  k.seat_red = Lit("SeatRed", {0.72f, 0.10f, 0.10f, 1}, {}, {1, 1}, 0.5f);
  k.seat_blue = Lit("SeatBlue", {0.12f, 0.22f, 0.55f, 1}, {}, {1, 1}, 0.5f);
  k.glass = Lit("Glass", {0.25f, 0.32f, 0.40f, 1}, {}, {1, 1}, 0.85f);
  k.flag = Lit("FlagGreen", {0.10f, 0.65f, 0.15f, 1}, {}, {1, 1}, 0.1f);
  return k;
}

// ---------------------------------------------------------------- ground --

// The grounds' terrain: flat where the venue stands, rising to low hills far off so the
// horizon is land; packed dirt in the pits and walkways. Drawn only: the physics sees a plane.
void BuildGround(Build& b) {
  const VenueSpec& spec = b.spec;
  const bool indoor = spec.indoor();
  const MeshRef mesh = LayoutMesh(spec.path, "ground", [&] {
    HeightGrid grid = indoor ? HeightGrid::Flat(31, 51, 4.0f, {-60, 0, -60})
                             : HeightGrid::Flat(121, 121, 4.0f, {-240, 0, -180});
    grid.colors.resize(grid.heights.size());
    grid.uv_per_metre = {0.2f, 0.2f};
    const float pit_side = spec.pits[0].x < 0 ? -1.0f : 1.0f;
    for (int r = 0; r < grid.rows; ++r) {
      for (int c = 0; c < grid.columns; ++c) {
        const float x = grid.origin.x + static_cast<float>(c) * grid.cell;
        const float z = grid.origin.z + static_cast<float>(r) * grid.cell;
        const size_t i = static_cast<size_t>(r) * grid.columns + c;
        if (indoor) {
          grid.At(c, r) = -0.03f;
          grid.colors[i] = {0.85f, 0.80f, 0.76f, 0};
          continue;
        }
        const float dx = std::max(std::abs(x) - 70.0f, 0.0f);
        const float dz = std::max({-60.0f - z, z - (spec.lane_length + 70), 0.0f});
        const float away = std::sqrt(dx * dx + dz * dz);
        const float hills = paint::WorldNoise(x / 70.0f, z / 70.0f) * 0.7f +
                            paint::WorldNoise(x / 23.0f, z / 23.0f) * 0.3f;
        float h = Smooth01(20.0f, 150.0f, away) * (5.0f + 24.0f * hills);
        h += (paint::WorldNoise(x / 9.0f, z / 9.0f) - 0.5f) * 0.4f * Smooth01(5.0f, 30.0f, away);
        grid.At(c, r) = h - 0.04f;
        // Packed dirt in the pits and along the barriers, worn grass about the stands.
        const float pits = (1 - Smooth01(0, 8, std::abs(x - pit_side * 18) - 8)) *
                           (1 - Smooth01(0, 10, std::max(-20.0f - z, z - 40.0f)));
        const float apron = 1 - Smooth01(spec.barrier_x, spec.barrier_x + 4, std::abs(x));
        const float worn = 0.25f * paint::WorldNoise(x / 6.0f + 3, z / 6.0f);
        const float dirt =
            std::clamp(std::max(pits, apron) + worn * (1 - Smooth01(20, 60, away)), 0.0f, 1.0f);
        const float tint = 0.82f + 0.3f * paint::WorldNoise(x / 13.0f + 7, z / 13.0f);
        grid.colors[i] = {tint, tint, tint * 0.95f, dirt};
      }
    }
    return Meshes::BuildHeightField(grid);
  });
  GameObject* ground = b.scene.CreateGameObject("GroundSurface", &b.root.transform());
  auto* renderer = ground->AddComponent<MeshRenderer>(mesh, b.k.ground);
  renderer->castShadows = false;
  b.k.ground->SetFloat("_SplatTiling", 1.5f);
}

// The lane: a height field from 12 m behind the start line to 12 m past the end of the dirt,
// its worked middle blending into packed shoulders at the barriers, with the shallow ruts of
// earlier pulls. Its terrain layers take the moisture look when the pull starts.
void BuildLane(Build& b) {
  const VenueSpec& spec = b.spec;
  const float half = spec.barrier_x - 0.25f;
  const float z0 = -12, z1 = spec.lane_length + 12;
  constexpr float kCell = 0.5f;
  const int columns = static_cast<int>(std::round(2 * half / kCell)) + 1;
  const int rows = static_cast<int>(std::round((z1 - z0) / kCell)) + 1;
  const MeshRef mesh = LayoutMesh(spec.path, "lane", [&] {
    HeightGrid grid = HeightGrid::Flat(columns, rows, kCell, {-half, 0, z0});
    grid.uv_per_metre = {0.25f, 0.25f};
    grid.colors.resize(grid.heights.size());
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const float x = -half + static_cast<float>(c) * kCell;
        const float z = z0 + static_cast<float>(r) * kCell;
        // Ruts where the tyres of the big classes run, a little churned.
        float rut = 0;
        for (float track : {-1.35f, 1.35f, -2.6f, 2.6f}) {
          const float d = std::abs(x - track);
          rut += (1 - Smooth01(0.0f, 0.45f, d)) * (track == 1.35f || track == -1.35f ? 1 : 0.6f);
        }
        const float churn = (paint::WorldNoise(x * 1.7f, z * 0.9f) - 0.5f) * 0.015f;
        grid.At(c, r) = 0.004f - 0.012f * rut + churn * (1 - Smooth01(4.0f, 5.5f, std::abs(x)));
        const float worked = 1 - Smooth01(kLaneLine - 0.3f, kLaneLine + 0.9f, std::abs(x));
        const float tint = 0.92f + 0.12f * paint::WorldNoise(x / 3 + 5, z / 7);
        grid.colors[static_cast<size_t>(r) * columns + c] = {tint, tint * 0.98f, tint * 0.95f,
                                                             worked};
      }
    }
    return Meshes::BuildHeightField(grid);
  });
  GameObject* lane = b.scene.CreateGameObject("LaneSurface", &b.root.transform());
  auto* renderer = lane->AddComponent<MeshRenderer>(mesh, b.k.lane);
  renderer->castShadows = false;
  b.k.lane->SetFloat("_SplatTiling", 1.0f);
  auto* terrain = lane->AddComponent<Terrain>();
  terrain->layers[0].diffuse = b.k.lane->mainTexture;
  terrain->layers[2].diffuse = b.k.lane->GetTexture("_SplatTex");
  lane->AddComponent<TerrainDetailDistance>();

  // Lane-edge lines just outside the check lines, the start line, and chalk marks every
  // 50 ft down both edges.
  const float line_x = kLaneLine + 0.12f;
  for (float side : {-1.0f, 1.0f})
    b.Run("LaneEdgeLine", b.k.chalk, {side * line_x, 0.012f, -2},
          {side * line_x, 0.012f, spec.lane_length}, {0.12f, 0.01f}, 10, nullptr, false);
  b.Box("StartLine", b.k.chalk, {0, 0.012f, 0}, {2 * kLaneLine, 0.01f, 0.15f}, nullptr, 0, false);
  for (int feet = 50; feet * 0.3048f < spec.lane_length; feet += 50)
    for (float side : {-1.0f, 1.0f})
      b.Box("FootMark", b.k.chalk, {side * (kLaneLine - 0.5f), 0.012f, feet * 0.3048f},
            {0.8f, 0.01f, 0.12f}, nullptr, 0, false);
}

// Concrete barriers from 10 m behind the line to 10 m past the dirt, in 3 m sections with
// sponsor boards; the hay bales and dirt berm that stop a runaway at the far end.
void BuildBarriers(Build& b) {
  const VenueSpec& spec = b.spec;
  const float z0 = -10, z1 = spec.lane_length + 10;
  for (float side : {-1.0f, 1.0f}) {
    const float x = side * spec.barrier_x;
    b.Run("BarrierMesh", b.k.concrete, {x, 0.5f, z0}, {x, 0.5f, z1}, {0.6f, 1}, 3);
    b.Run("BarrierFoot", b.k.concrete, {x, 0.12f, z0}, {x, 0.12f, z1}, {0.8f, 0.24f}, 3);
    int n = 0;
    const MaterialRef* boards[] = {&b.k.paint_red, &b.k.paint_blue, &b.k.paint_white,
                                   &b.k.paint_yellow, &b.k.paint_green};
    for (float z = 4; z + 6 < spec.lane_length; z += 9, ++n)
      b.Box("BarrierBanner", *boards[n % 5], {side * (spec.barrier_x - 0.32f), 0.55f, z},
            {0.03f, 0.62f, 5.6f});
    // Distance boards on posts outside the barrier at 100, 200 and 300 ft.
    for (int feet : {100, 200, 300}) {
      const float z = feet * 0.3048f;
      if (z > spec.lane_length) break;
      b.Cylinder("DistancePost", b.k.paint_white, {side * (spec.barrier_x + 0.7f), 1.3f, z},
                 {0.1f, 2.6f, 0.1f});
      b.Box("DistanceBoard", feet == 300 ? b.k.paint_red : b.k.paint_white,
            {side * (spec.barrier_x + 0.7f), 2.6f, z}, {0.06f, 0.7f, 1.2f});
    }
  }
  // The far end: a row of big round bales against a berm of pushed-up dirt.
  const float end = spec.lane_length + 11.5f;
  for (float x = -spec.barrier_x + 0.9f; x < spec.barrier_x - 0.5f; x += 1.7f) {
    GameObject* bale =
        b.Mesh("HayBale", Meshes::Cylinder(), b.k.hay, {x, 0.75f, end}, {1.5f, 1.5f, 1.5f});
    bale->transform().SetLocalEulerAngles({0, 0, 90});
  }
  GameObject* berm = b.Mesh("EndBerm", Meshes::Sphere(), b.k.dirt_mound, {0, -0.6f, end + 4},
                            {2 * spec.barrier_x + 10, 5, 9});
  berm->GetComponent<MeshRenderer>()->castShadows = false;
}

// ---------------------------------------------------------------- venues --

// The venue's own dressing, as its data file places it.
void DressVenue(Build& b) {
  const VenueSpec& v = b.spec;
  if (v.arena) BuildArenaShell(b, *v.arena);
  std::map<std::string, GameObject*, std::less<>> groups;
  for (const VenueStand& s : v.stands) {
    GameObject* parent = nullptr;
    if (!s.group.empty()) {
      auto it = groups.find(s.group);
      if (it == groups.end())
        it = groups.emplace(s.group, Child(b.scene, s.group, b.root, s.group_at)).first;
      parent = it->second;
    }
    BuildStand(b, s.at.x, s.at.z, s.length, s.side, StyleOf(s, b.k), parent, s.turn);
  }
  for (const VenueTents& row : v.tents)
    for (int i = 0; i < row.count; ++i)
      BuildTent(b, row.first + Vector3{0, 0, row.step * static_cast<float>(i)}, row.size,
                Canvas(b.k, row.canvases[static_cast<size_t>(i) % row.canvases.size()]), row.yaw);
  for (const VenueFerrisWheel& wheel : v.ferris_wheels)
    BuildFerrisWheel(b, wheel.at, wheel.radius, wheel.yaw);
  for (const Vector3& at : v.swing_rides) BuildSwingRide(b, at);
  if (v.announcer) BuildAnnouncerStand(b, v.announcer->first, v.announcer->second);
  // Each pole's lamps are turned to the lane.
  for (const VenueLights& lights : v.lights)
    for (float z : lights.z)
      for (float x : lights.x)
        BuildLightPole(b, {x, 0, z}, lights.height, x > 0 ? -90 : 90, lights.towers);
  for (const VenueFence& fence : v.fences) BuildFence(b, fence.corners, fence.chain_link);
  if (v.scoreboard)
    BuildScoreboard(b, v.scoreboard->at, v.scoreboard->width, v.scoreboard->height_above);
  if (v.arena) BuildArenaRigging(b, *v.arena);
}

void DressLayout(Build& b) {
  BuildGround(b);
  BuildLane(b);
  BuildBarriers(b);
  BuildPits(b);
  DressVenue(b);
}

GameObject* BuildLayout(Scene& scene, const VenueSpec& spec) {
  GameObject* root = scene.CreateGameObject(std::string(spec.name()));

  GameObject* lane = Child(scene, "Lane", *root, {0, 0, 0});
  lane->SetLayer(Layers::NameToLayer("Ground"));
  lane->AddComponent<PlaneCollider>()->sharedMaterial = &kLaneDirt;

  // From 10 m behind the start line to 10 m past the end of the dirt, in sections of about
  // 30 m: the physics keeps its precision better on boxes of moderate length.
  const float barrier_length = spec.lane_length + 20;
  const int sections = static_cast<int>(std::ceil(barrier_length / 30));
  const float section = barrier_length / static_cast<float>(sections);
  for (int i = 0; i < sections; ++i) {
    const float z = -10 + (static_cast<float>(i) + 0.5f) * section;
    AddCollider(scene, "BarrierLeft", *root, {-spec.barrier_x, 0.5f, z}, {0.6f, 1, section});
    AddCollider(scene, "BarrierRight", *root, {spec.barrier_x, 0.5f, z}, {0.6f, 1, section});
  }
  if (spec.arena) {
    const VenueArena& a = *spec.arena;
    const float mid = (a.front_z + a.back_z) / 2, length = a.front_z - a.back_z;
    AddCollider(scene, "Wall1", *root, {-a.half_width - 0.5f, a.height / 2, mid},
                {1, a.height, length});
    AddCollider(scene, "Wall2", *root, {a.half_width + 0.5f, a.height / 2, mid},
                {1, a.height, length});
    AddCollider(scene, "Wall3", *root, {0, a.height / 2, a.front_z + 0.5f},
                {2 * a.half_width, a.height, 1});
    AddCollider(scene, "Wall4", *root, {0, a.height / 2, a.back_z - 0.5f},
                {2 * a.half_width, a.height, 1});
  }

  for (const Vector3& at : spec.pits) {
    GameObject* spawn = Child(scene, std::string(kPitSpawnName), *root, at);
    spawn->transform().SetLocalRotation(EulerToQuaternion({0, spec.pit_yaw, 0}));
  }
  Kit kit = MakeKit(spec);
  Build b{scene, *root, spec, kit};
  DressLayout(b);
  auto* lamps = root->AddComponent<TrackLamps>();
  lamps->lamps = kit.lamps;
  lamps->floodlights = kit.floodlights;
  lamps->indoor = spec.indoor();
  lamps->SetNight(lamps->indoor);
  return root;
}

}  // namespace

void TrackLamps::SetNight(bool night) {
  const bool lit = night || indoor;
  for (const MaterialRef& lamp : lamps) {
    if (!lamp) continue;
    // Lit lamps glow enough to bloom; by day they are pale glass.
    lamp->emission = lit ? Color{3.0f, 2.9f, 2.6f, 1} : Color{0.15f, 0.15f, 0.14f, 1};
    lamp->color = lit ? Color{1, 0.98f, 0.9f, 1} : Color{0.80f, 0.82f, 0.84f, 1};
  }
  for (const Ref<Light>& light : floodlights)
    if (light) light->SetEnabled(night && !indoor);
}

float TrackLaneLength(std::string_view path) {
  for (const VenueSpec& venue : GameVenues())
    if (venue.path == path) return venue.lane_length;
  return 0;
}

Vector3 TrackBleacherView(std::string_view name) {
  for (const VenueSpec& venue : GameVenues())
    if (venue.name() == name) return venue.bleacher_view;
  return {18, 6, 30};
}

const PhysicMaterial& LaneDirt() {
  return kLaneDirt;
}

void RegisterTrackLayouts() {
  for (const VenueSpec& spec : GameVenues())
    Resources::Register(std::string(spec.path),
                        [&spec](Scene& scene) { return BuildLayout(scene, spec); });
}

}  // namespace fp
