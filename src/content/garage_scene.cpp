#include "content/garage_scene.h"

#include "content/best_pulls_screen.h"
#include "content/browser_notice.h"
#include "content/garage_screens.h"
#include "content/tyre_mesh.h"
#include "content/vehicle_materials.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/settings.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/post_process.h"
#include "engine/render/render_settings.h"
#include "game/career/garage_controller.h"
#include "game/career/garage_menu_controller.h"
#include "game/presentation/sound_controller.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace fp {
namespace {

// The workshop's box, m: the camera stands near the front wall and looks at the back.
constexpr float kLeftWall = -13;
constexpr float kRightWall = 11;
constexpr float kBackWall = -11;
constexpr float kFrontWall = 9;
constexpr float kCeiling = 7.5f;

struct ShopMaterials {
  MaterialRef floor, wall, wall_trim, door, steel, dark, chrome, tyre, rim, red, blue, white,
      accent, yellow, black, wood, lamp, lamp_warm, window, turntable, turntable_ring, ring_lights,
      rubber_mat, concrete;
};

MaterialRef Glow(std::string name, Color color, Color emission) {
  auto m = std::make_shared<Material>(std::move(name), ShaderKind::unlit);
  m->color = color;
  m->emission = emission;
  return m;
}

ShopMaterials MakeShopMaterials() {
  ShopMaterials m;
  // A sealed, polished floor that catches a little of the lamps.
  m.floor = MakeLitMaterial("GarageFloor", {0.58f, 0.58f, 0.60f, 1}, "Materials/concrete",
                            {0.12f, 0.12f});
  m.floor->smoothness = 0.55f;
  m.concrete = MakeLitMaterial("GarageConcrete", {0.80f, 0.79f, 0.76f, 1}, "Materials/concrete",
                               {0.25f, 0.25f});
  m.wall = MakeLitMaterial("GarageWall", {0.30f, 0.32f, 0.36f, 1}, "Materials/metal", {0.2f, 0.2f});
  m.wall_trim = MakeLitMaterial("GarageWallTrim", {0.16f, 0.17f, 0.19f, 1});
  m.door = MakeLitMaterial("RollerDoor", {0.70f, 0.72f, 0.74f, 1}, "Materials/metal", {0.5f, 2.0f});
  m.door->metallic = 0.5f;
  m.door->smoothness = 0.4f;
  m.steel = MakeLitMaterial("ShopSteel", {0.62f, 0.64f, 0.67f, 1}, "Materials/metal");
  m.steel->metallic = 0.7f;
  m.steel->smoothness = 0.45f;
  m.dark = MakeLitMaterial("ShopDark", {0.10f, 0.10f, 0.11f, 1});
  m.dark->smoothness = 0.4f;
  m.chrome = MakeChromeMaterial();
  m.tyre = MakeTyreMaterial();
  m.rim = MakeRimMaterial();
  m.red = MakeLitMaterial("ShopRed", {0.74f, 0.08f, 0.06f, 1});
  m.red->smoothness = 0.7f;
  m.blue = MakeLitMaterial("ShopBlue", {0.08f, 0.20f, 0.58f, 1});
  m.blue->smoothness = 0.5f;
  m.white = MakeLitMaterial("ShopWhite", {0.90f, 0.90f, 0.88f, 1});
  m.accent = MakeLitMaterial("ShopAccent", {0.98f, 0.55f, 0.10f, 1});
  m.accent->smoothness = 0.5f;
  m.yellow = MakeLitMaterial("ShopYellow", {0.95f, 0.75f, 0.10f, 1});
  m.black = MakeLitMaterial("ShopBlack", {0.05f, 0.05f, 0.05f, 1});
  m.wood = MakeLitMaterial("ShopWood", {0.85f, 0.80f, 0.72f, 1}, "Materials/wood");
  // The lamps glow past the bloom threshold so the bays look lit.
  m.lamp = Glow("ShopLamp", {1, 1, 0.97f, 1}, {2.6f, 2.6f, 2.4f, 1});
  m.lamp_warm = Glow("ShopLampWarm", {1, 0.8f, 0.5f, 1}, {2.4f, 1.4f, 0.5f, 1});
  m.window = Glow("ShopWindow", {0.62f, 0.76f, 0.92f, 1}, {0.5f, 0.6f, 0.75f, 1});
  m.turntable =
      MakeLitMaterial("Turntable", {0.22f, 0.23f, 0.25f, 1}, "Materials/metal", {2.0f, 2.0f});
  m.turntable->metallic = 0.8f;
  m.turntable->smoothness = 0.6f;
  m.turntable_ring = MakeLitMaterial("TurntableRing", {0.98f, 0.55f, 0.10f, 1});
  m.turntable_ring->smoothness = 0.7f;
  m.ring_lights = Glow("TurntableLights", {1, 0.85f, 0.6f, 1}, {2.2f, 1.6f, 0.8f, 1});
  m.rubber_mat = MakeLitMaterial("RubberMat", {0.13f, 0.13f, 0.14f, 1});
  return m;
}

GameObject* Put(Scene& scene, const char* name, MeshRef mesh, const MaterialRef& material,
                Vector3 position, Vector3 scale, Transform* parent = nullptr) {
  return CreateMeshObject(scene, name, std::move(mesh), material, position, scale, parent);
}

GameObject* Group(Scene& scene, const char* name, Vector3 position, float yaw = 0) {
  GameObject* group = scene.CreateGameObject(name);
  group->transform().SetPosition(position);
  group->transform().SetEulerAngles({0, yaw, 0});
  return group;
}

// Walls, floor and ceiling; none of the shell casts shadows, or the one light from above
// would leave the whole shop in the roof's shade.
void BuildShell(Scene& scene, const ShopMaterials& m) {
  const float width = kRightWall - kLeftWall, depth = kFrontWall - kBackWall;
  const float cx = (kLeftWall + kRightWall) / 2, cz = (kBackWall + kFrontWall) / 2;
  auto shell = [&](const char* name, const MaterialRef& mat, Vector3 at, Vector3 size) {
    Put(scene, name, Meshes::Box(), mat, at, size)->GetComponent<MeshRenderer>()->castShadows =
        false;
  };
  shell("Floor", m.floor, {cx, -0.05f, cz}, {width, 0.1f, depth});
  shell("Ceiling", m.wall_trim, {cx, kCeiling + 0.05f, cz}, {width, 0.1f, depth});
  shell("BackWall", m.wall, {cx, kCeiling / 2, kBackWall - 0.1f}, {width, kCeiling, 0.2f});
  shell("FrontWall", m.wall, {cx, kCeiling / 2, kFrontWall + 0.1f}, {width, kCeiling, 0.2f});
  shell("LeftWall", m.wall, {kLeftWall - 0.1f, kCeiling / 2, cz}, {0.2f, kCeiling, depth});
  shell("RightWall", m.wall, {kRightWall + 0.1f, kCeiling / 2, cz}, {0.2f, kCeiling, depth});
  // A dark skirting band and an accent stripe run round the walls at waist height.
  shell("BackSkirting", m.wall_trim, {cx, 0.6f, kBackWall + 0.01f}, {width, 1.2f, 0.05f});
  shell("LeftSkirting", m.wall_trim, {kLeftWall + 0.01f, 0.6f, cz}, {0.05f, 1.2f, depth});
  shell("RightSkirting", m.wall_trim, {kRightWall - 0.01f, 0.6f, cz}, {0.05f, 1.2f, depth});
  shell("BackStripe", m.accent, {cx, 1.28f, kBackWall + 0.02f}, {width, 0.14f, 0.05f});
  shell("LeftStripe", m.accent, {kLeftWall + 0.02f, 1.28f, cz}, {0.05f, 0.14f, depth});
  shell("RightStripe", m.accent, {kRightWall - 0.02f, 1.28f, cz}, {0.05f, 0.14f, depth});
  // High windows let daylight in along the side walls.
  for (float z = -8; z <= 4; z += 4) {
    shell("SideWindow", m.window, {kLeftWall + 0.03f, 6.0f, z}, {0.04f, 1.1f, 2.8f});
    shell("SideWindow", m.window, {kRightWall - 0.03f, 6.0f, z}, {0.04f, 1.1f, 2.8f});
  }
}

// Three bays along the back wall: roller doors in steel frames, hazard-striped posts and the
// painted bay lines on the floor in front of them.
void BuildBays(Scene& scene, const ShopMaterials& m) {
  const float door_width = 4.6f, door_height = 5.0f;
  for (int bay = 0; bay < 3; ++bay) {
    const float x = -8.5f + 6.2f * static_cast<float>(bay);
    GameObject* door =
        Put(scene, "RollerDoor", Meshes::Box(), m.door, {x, door_height / 2, kBackWall + 0.06f},
            {door_width, door_height, 0.06f});
    door->GetComponent<MeshRenderer>()->castShadows = false;
    // The door's slats: dark grooves every 0.3 m.
    for (float y = 0.3f; y < door_height; y += 0.3f)
      Put(scene, "DoorSlat", Meshes::Box(), m.wall_trim, {x, y, kBackWall + 0.1f},
          {door_width, 0.03f, 0.02f});
    Put(scene, "DoorHeader", Meshes::Box(), m.wall_trim,
        {x, door_height + 0.25f, kBackWall + 0.12f}, {door_width + 0.6f, 0.5f, 0.2f});
    for (float side : {-1.0f, 1.0f}) {
      const float px = x + side * (door_width / 2 + 0.2f);
      Put(scene, "DoorPost", Meshes::Box(), m.yellow, {px, door_height / 2, kBackWall + 0.2f},
          {0.3f, door_height, 0.3f});
      for (float y = 0.2f; y < door_height; y += 0.5f)
        Put(scene, "HazardStripe", Meshes::Box(), m.black, {px, y, kBackWall + 0.2f},
            {0.32f, 0.18f, 0.32f})
            ->transform()
            .SetLocalEulerAngles({0, 0, 35});
    }
    // A warm lamp over each door, and the bay's number plate beside it.
    Put(scene, "BayLamp", Meshes::Box(), m.lamp_warm, {x, door_height + 0.7f, kBackWall + 0.3f},
        {1.2f, 0.12f, 0.25f});
    for (int dot = 0; dot <= bay; ++dot)
      Put(scene, "BayNumber", Meshes::Box(), m.white,
          {x - door_width / 2 + 0.5f + 0.3f * static_cast<float>(dot), door_height + 0.25f,
           kBackWall + 0.23f},
          {0.18f, 0.3f, 0.02f});
    // Bay lines run from the door to the middle of the shop.
    for (float side : {-1.0f, 1.0f})
      Put(scene, "BayLine", Meshes::Box(), m.yellow, {x + side * 3.0f, 0.006f, kBackWall + 3.5f},
          {0.12f, 0.01f, 7.0f})
          ->GetComponent<MeshRenderer>()
          ->castShadows = false;
  }
}

// The display spot: a steel turntable with an accent rim and a ring of small lamps, on a
// rubber mat, under the vehicle on display.
void BuildTurntable(Scene& scene, const ShopMaterials& m) {
  GameObject* table = Group(scene, "Turntable", kDisplaySpot, kDisplayYaw);
  Transform* t = &table->transform();
  Put(scene, "TurntableMat", Meshes::Box(), m.rubber_mat, {0, 0.005f, 0}, {7.6f, 0.01f, 7.6f}, t)
      ->GetComponent<MeshRenderer>()
      ->castShadows = false;
  Put(scene, "TurntableRim", Meshes::Cylinder(), m.turntable_ring, {0, 0.04f, 0},
      {6.6f, 0.08f, 6.6f}, t);
  Put(scene, "TurntableDeck", Meshes::Cylinder(), m.turntable, {0, 0.05f, 0}, {6.2f, 0.1f, 6.2f},
      t);
  // Deck plates in a cross show the table's turn.
  for (float angle : {0.0f, 90.0f})
    Put(scene, "TurntableSeam", Meshes::Box(), m.dark, {0, 0.101f, 0}, {6.0f, 0.005f, 0.05f}, t)
        ->transform()
        .SetLocalEulerAngles({0, angle, 0});
  constexpr int kLamps = 24;
  for (int i = 0; i < kLamps; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kLamps;
    Put(scene, "TurntableLamp", Meshes::Sphere(), m.ring_lights,
        {3.2f * std::sin(a), 0.09f, 3.2f * std::cos(a)}, {0.09f, 0.06f, 0.09f}, t)
        ->GetComponent<MeshRenderer>()
        ->castShadows = false;
  }
}

// Lamp rows under the roof trusses: the light the bays are worked in.
void BuildRoof(Scene& scene, const ShopMaterials& m) {
  for (float z = -8; z <= 6; z += 4.5f) {
    Put(scene, "Truss", Meshes::Box(), m.steel, {-1, kCeiling - 0.35f, z},
        {kRightWall - kLeftWall, 0.3f, 0.2f})
        ->GetComponent<MeshRenderer>()
        ->castShadows = false;
    for (float x = -10; x <= 8; x += 4.5f) {
      Put(scene, "LampHousing", Meshes::Box(), m.wall_trim, {x, kCeiling - 0.62f, z},
          {2.2f, 0.14f, 0.42f})
          ->GetComponent<MeshRenderer>()
          ->castShadows = false;
      Put(scene, "LampTube", Meshes::Box(), m.lamp, {x, kCeiling - 0.7f, z}, {2.0f, 0.04f, 0.3f})
          ->GetComponent<MeshRenderer>()
          ->castShadows = false;
    }
  }
}

// Sponsor banners hung from the trusses and along the back wall, in the game's colours.
void BuildBanners(Scene& scene, const ShopMaterials& m) {
  const MaterialRef* colours[] = {&m.red, &m.blue, &m.accent, &m.white};
  for (int i = 0; i < 4; ++i) {
    const float x = -10.5f + 6.2f * static_cast<float>(i);
    GameObject* banner = Group(scene, "HangingBanner", {x, kCeiling - 2.0f, -6.0f});
    Transform* t = &banner->transform();
    Put(scene, "BannerCloth", Meshes::Box(), *colours[i], {0, 0, 0}, {1.4f, 2.6f, 0.03f}, t);
    Put(scene, "BannerBand", Meshes::Box(), i == 3 ? m.red : m.white, {0, 0.6f, 0.02f},
        {1.4f, 0.3f, 0.02f}, t);
    Put(scene, "BannerBand", Meshes::Box(), i == 3 ? m.blue : m.white, {0, -0.9f, 0.02f},
        {1.4f, 0.12f, 0.02f}, t);
    // The banner's emblem, a ring and a star-like diamond.
    Put(scene, "BannerEmblem", Meshes::Cylinder(), i == 2 ? m.black : m.white, {0, -0.15f, 0.03f},
        {0.7f, 0.02f, 0.7f}, t)
        ->transform()
        .SetLocalEulerAngles({90, 0, 0});
    Put(scene, "BannerPole", Meshes::Cylinder(), m.chrome, {0, 1.35f, 0}, {0.06f, 1.6f, 0.06f}, t)
        ->transform()
        .SetLocalEulerAngles({0, 0, 90});
  }
  // A checkered flag across the back wall between the door headers.
  GameObject* flag = Group(scene, "CheckeredBanner", {-2.3f, 6.4f, kBackWall + 0.08f});
  for (int col = 0; col < 16; ++col)
    for (int row = 0; row < 3; ++row)
      Put(scene, "Check", Meshes::Box(), (col + row) % 2 ? m.black : m.white,
          {-3.0f + 0.4f * static_cast<float>(col), -0.4f + 0.4f * static_cast<float>(row), 0},
          {0.4f, 0.4f, 0.02f}, &flag->transform())
          ->GetComponent<MeshRenderer>()
          ->castShadows = false;
  // Long wall banners down the side walls.
  for (float z : {-6.5f, 0.5f}) {
    Put(scene, "WallBanner", Meshes::Box(), m.red, {kLeftWall + 0.05f, 3.6f, z},
        {0.03f, 1.4f, 4.0f});
    Put(scene, "WallBannerBand", Meshes::Box(), m.white, {kLeftWall + 0.07f, 3.6f, z},
        {0.02f, 0.2f, 4.0f});
    Put(scene, "WallBanner", Meshes::Box(), m.blue, {kRightWall - 0.05f, 3.6f, z},
        {0.03f, 1.4f, 4.0f});
    Put(scene, "WallBannerBand", Meshes::Box(), m.accent, {kRightWall - 0.07f, 3.6f, z},
        {0.02f, 0.2f, 4.0f});
  }
}

// A red roll-away tool chest with its drawers and handles.
void ToolChest(Scene& scene, const ShopMaterials& m, Vector3 at, float yaw, float height) {
  GameObject* chest = Group(scene, "ToolChest", at, yaw);
  Transform* t = &chest->transform();
  Put(scene, "ChestBody", Meshes::RoundedBox(), m.red, {0, height / 2 + 0.12f, 0},
      {1.4f, height, 0.62f}, t);
  const int drawers = static_cast<int>(height / 0.16f);
  for (int i = 0; i < drawers; ++i) {
    const float y = 0.22f + 0.16f * static_cast<float>(i);
    Put(scene, "DrawerGap", Meshes::Box(), m.dark, {0, y + 0.07f, 0.315f}, {1.3f, 0.012f, 0.01f},
        t);
    Put(scene, "DrawerHandle", Meshes::Box(), m.chrome, {0, y, 0.33f}, {1.1f, 0.025f, 0.03f}, t);
  }
  for (float s : {-1.0f, 1.0f})
    for (float d : {-1.0f, 1.0f})
      Put(scene, "Caster", Meshes::Cylinder(), m.dark, {s * 0.6f, 0.06f, d * 0.24f},
          {0.12f, 0.05f, 0.12f}, t)
          ->transform()
          .SetLocalEulerAngles({0, 0, 90});
}

// The workbench along the left wall: a wooden top on steel legs, a pegboard of tools, a vice,
// chests and drums.
void BuildBench(Scene& scene, const ShopMaterials& m) {
  GameObject* bench = Group(scene, "Workbench", {kLeftWall + 0.6f, 0, -3.5f}, 90);
  Transform* t = &bench->transform();
  Put(scene, "BenchTop", Meshes::Box(), m.wood, {0, 0.95f, 0}, {5.0f, 0.08f, 0.9f}, t);
  Put(scene, "BenchShelf", Meshes::Box(), m.steel, {0, 0.25f, 0}, {4.9f, 0.04f, 0.8f}, t);
  for (float x : {-2.4f, 2.4f})
    for (float z : {-0.38f, 0.38f})
      Put(scene, "BenchLeg", Meshes::Box(), m.steel, {x, 0.47f, z}, {0.06f, 0.94f, 0.06f}, t);
  Put(scene, "Pegboard", Meshes::Box(), m.wood, {0, 2.1f, -0.48f}, {5.0f, 1.8f, 0.03f}, t);
  // Wrenches in rising sizes, then hammers, on the pegboard.
  for (int i = 0; i < 10; ++i) {
    const float len = 0.18f + 0.03f * static_cast<float>(i);
    Put(scene, "Wrench", Meshes::Box(), m.chrome,
        {-2.1f + 0.16f * static_cast<float>(i), 2.4f, -0.45f}, {0.035f, len, 0.015f}, t);
  }
  for (int i = 0; i < 3; ++i) {
    const float x = 0.2f + 0.35f * static_cast<float>(i);
    Put(scene, "HammerHandle", Meshes::Box(), m.wood, {x, 2.2f, -0.45f}, {0.04f, 0.4f, 0.03f}, t);
    Put(scene, "HammerHead", Meshes::Box(), m.dark, {x, 2.42f, -0.44f}, {0.16f, 0.06f, 0.05f}, t);
  }
  for (int i = 0; i < 6; ++i)
    Put(scene, "Screwdriver", Meshes::Cylinder(), i % 2 ? m.red : m.accent,
        {1.5f + 0.14f * static_cast<float>(i), 1.8f, -0.44f}, {0.03f, 0.3f, 0.03f}, t);
  Put(scene, "Vice", Meshes::Box(), m.blue, {1.8f, 1.08f, 0.2f}, {0.3f, 0.18f, 0.25f}, t);
  Put(scene, "PartsBox", Meshes::Box(), m.accent, {-1.2f, 1.06f, 0.05f}, {0.6f, 0.14f, 0.4f}, t);
  Put(scene, "BenchLamp", Meshes::Box(), m.lamp, {0, 3.15f, -0.3f}, {4.6f, 0.05f, 0.12f}, t);
  ToolChest(scene, m, {kLeftWall + 0.75f, 0, 1.2f}, 90, 1.0f);
  ToolChest(scene, m, {kLeftWall + 0.75f, 0, 2.8f}, 90, 0.75f);
  // Oil drums in the back-left corner.
  const MaterialRef* drums[] = {&m.blue, &m.red, &m.blue, &m.accent};
  for (int i = 0; i < 4; ++i)
    Put(scene, "OilDrum", Meshes::Cylinder(), *drums[i],
        {kLeftWall + 0.6f + 0.65f * static_cast<float>(i % 2), 0.45f,
         kBackWall + 0.7f + 0.65f * static_cast<float>(i / 2)},
        {0.58f, 0.9f, 0.58f});
}

// Pulling tyres and a spare engine on the right: a stack of rears, a wheel rack, an engine on
// its stand, and a weight stack from the sled.
void BuildPitCorner(Scene& scene, const ShopMaterials& m) {
  for (int i = 0; i < 3; ++i) {
    GameObject* tyre =
        Group(scene, "TyreStack", {kRightWall - 1.3f, 0.3f + 0.56f * static_cast<float>(i), -7.5f});
    Put(scene, "Tyre", Meshes::PullingTyre(), m.tyre, {0, 0, 0}, {0.55f * 1.6f, 1.6f, 1.6f},
        &tyre->transform());
    tyre->transform().SetEulerAngles({0, 15.0f * static_cast<float>(i), 90});
  }
  for (int i = 0; i < 3; ++i) {
    GameObject* wheel =
        Group(scene, "RackWheel", {kRightWall - 0.8f, 0.75f, -3.8f + 1.0f * static_cast<float>(i)});
    Put(scene, "Tyre", Meshes::PullingTyre(), m.tyre, {0, 0, 0}, {0.5f * 1.4f, 1.4f, 1.4f},
        &wheel->transform());
    Put(scene, "Rim", Meshes::Rim(), m.rim, {0, 0, 0}, {0.5f * 1.33f, 1.4f, 1.4f},
        &wheel->transform());
  }
  Put(scene, "WheelRack", Meshes::Box(), m.steel, {kRightWall - 0.8f, 0.06f, -2.8f},
      {0.9f, 0.12f, 3.4f});
  // A big-block on an engine stand, blower and all.
  GameObject* engine = Group(scene, "SpareEngine", {kRightWall - 2.6f, 0, 1.5f}, -30);
  Transform* t = &engine->transform();
  Put(scene, "StandPost", Meshes::Box(), m.red, {0, 0.5f, 0}, {0.12f, 1.0f, 0.12f}, t);
  Put(scene, "StandFoot", Meshes::Box(), m.red, {0, 0.04f, 0}, {0.9f, 0.08f, 1.2f}, t);
  Put(scene, "Block", Meshes::RoundedBox(), m.steel, {0, 1.15f, 0}, {0.75f, 0.6f, 1.0f}, t);
  Put(scene, "ValveCover", Meshes::RoundedBox(), m.chrome, {0, 1.5f, 0}, {0.55f, 0.12f, 0.9f}, t);
  Put(scene, "Blower", Meshes::RoundedBox(), m.dark, {0, 1.75f, 0}, {0.4f, 0.35f, 0.6f}, t);
  Put(scene, "BlowerScoop", Meshes::Box(), m.accent, {0, 2.02f, 0.05f}, {0.35f, 0.2f, 0.45f}, t);
  for (float s : {-1.0f, 1.0f})
    for (int i = 0; i < 4; ++i)
      Put(scene, "Header", Meshes::Tube(), m.chrome,
          {s * 0.48f, 1.15f, -0.35f + 0.23f * static_cast<float>(i)}, {0.07f, 0.35f, 0.07f}, t)
          ->transform()
          .SetLocalEulerAngles({0, 0, s * 60});
  // Sled weights stacked by the front wall.
  for (int i = 0; i < 4; ++i)
    Put(scene, "SledWeight", Meshes::Box(), m.steel,
        {kRightWall - 1.8f, 0.15f + 0.3f * static_cast<float>(i), 5.5f}, {1.6f, 0.28f, 1.2f});
  // A shelf unit of parts boxes against the right wall.
  for (int shelf = 0; shelf < 4; ++shelf) {
    const float y = 0.3f + 0.7f * static_cast<float>(shelf);
    Put(scene, "Shelf", Meshes::Box(), m.steel, {kRightWall - 0.4f, y, -0.2f}, {0.6f, 0.04f, 2.4f});
    for (int b = 0; b < 3; ++b)
      Put(scene, "PartsCrate", Meshes::Box(),
          (shelf + b) % 3 == 0   ? m.accent
          : (shelf + b) % 3 == 1 ? m.blue
                                 : m.wood,
          {kRightWall - 0.42f, y + 0.19f, -1.0f + 0.8f * static_cast<float>(b)},
          {0.45f, 0.34f, 0.6f});
  }
  for (float z : {-1.4f, 1.0f})
    Put(scene, "ShelfPost", Meshes::Box(), m.steel, {kRightWall - 0.4f, 1.4f, z},
        {0.05f, 2.8f, 0.05f});
}

void BuildLightAndCamera(Scene& scene, GameObject*& camera_object) {
  RenderSettings& rs = RenderSettings::Of(scene);
  rs.skyIndex = -1;  // indoors: the walls are the horizon
  rs.fog = false;
  rs.ambientLight = {0.50f, 0.48f, 0.46f, 1};
  rs.ambientIntensity = 1;

  // Light from the roof lamps ahead of the camera, falling steeply so the vehicle's shadow lies
  // on the turntable behind it.
  GameObject* lamps = scene.CreateGameObject("RoofLight");
  auto* light = lamps->AddComponent<Light>();
  lamps->transform().SetEulerAngles({62, 160, 0});
  light->color = {1.0f, 0.95f, 0.88f, 1};
  light->intensity = 1.15f;
  light->shadows = LightShadows::soft;
  light->shadowStrength = 0.75f;

  camera_object = scene.CreateGameObject("GarageCamera");
  camera_object->SetTag(kGarageCameraTag);
  camera_object->transform().SetPosition({2.6f, 2.5f, 6.4f});
  camera_object->transform().LookAt({-1.4f, 1.0f, -2.4f});
  auto* camera = camera_object->AddComponent<Camera>();
  camera->fieldOfView = GarageCameraFraming::kBaseFieldOfView;
  camera->nearClipPlane = 0.2f;
  camera->farClipPlane = 80;
  camera->clearFlags = CameraClear::solidColor;
  camera->backgroundColor = {0.08f, 0.08f, 0.09f, 1};
  camera->depth = 10;  // above any camera a vehicle brings along
  auto* post = camera_object->AddComponent<PostProcessLayer>();
  PostProcessProfile profile = PostProcessProfile::High();
  profile.bloomThreshold = 1.2f;
  profile.bloomIntensity = 0.45f;
  profile.vignetteIntensity = 0.35f;
  post->profile = std::make_shared<PostProcessProfile>(profile);
}

}  // namespace

float GarageCameraFraming::FieldOfViewFor(Vector3 size) {
  const float scale =
      std::max({1.0f, std::max(size.x, size.z) / kFramedLength, size.y / kFramedHeight});
  constexpr float kHalf = kBaseFieldOfView * 0.5f * 0.0174532925f;
  const float fov = 2 * std::atan(std::tan(kHalf) * scale) * 57.2957795f;
  return std::min(fov, kMostFieldOfView);
}

void GarageCameraFraming::LateUpdate() {
  auto* camera = GetComponent<Camera>();
  if (!camera) return;
  const GameObject* shown = gc ? gc->vehicle_on_display.get() : nullptr;
  if (shown != framed_) {
    framed_ = shown;
    Bounds box = Bounds::Empty();
    if (shown)
      for (const MeshRenderer* r : shown->GetComponentsInChildren<MeshRenderer>())
        box.Encapsulate(r->worldBounds());
    target_ = box.empty() ? kBaseFieldOfView : FieldOfViewFor(box.size());
  }
  // Half the way to the new view in about a tenth of a second.
  const float k = 1 - std::exp(-Time::unscaledDeltaTime * 7);
  camera->fieldOfView += (target_ - camera->fieldOfView) * k;
  if (std::abs(target_ - camera->fieldOfView) < 0.01f) camera->fieldOfView = target_;
}

GameObject* BuildWorkshop(Scene& scene) {
  const ShopMaterials m = MakeShopMaterials();
  BuildShell(scene, m);
  BuildBays(scene, m);
  BuildRoof(scene, m);
  BuildBanners(scene, m);
  BuildBench(scene, m);
  BuildPitCorner(scene, m);
  BuildTurntable(scene, m);
  GameObject* camera = nullptr;
  BuildLightAndCamera(scene, camera);
  return camera;
}

void BuildGarageScene(Scene& scene) {
  GameObject* camera = BuildWorkshop(scene);

  // The music waits for the garage's start-up, which plays it at the saved volume.
  GameObject* music = scene.CreateGameObject("GarageMusic");
  auto* player = music->AddComponent<AudioSource>();
  player->playOnAwake = false;
  player->clip = AudioClips::Get("music/garage");
  player->loop = true;
  LoadVolumes(player);

  GameObject* garage = scene.CreateGameObject("Garage");
  auto* gc = garage->AddComponent<GarageController>();
  // The store flags, the sibling game's link and the expansion path come from the build settings.
  gc->ApplyBuildSettings(Settings::Current());
  gc->scene_controller = Resources::Load("SceneController");
  gc->garage_music = player;
  gc->starting_money = kStartingMoney;
  gc->player_money = kStartingMoney;

  // The menu wakes only once its screens are wired to it.
  GameObject* menu = scene.CreateGameObject("GarageMenu");
  menu->SetActive(false);
  auto* gmc = menu->AddComponent<GarageMenuController>();
  gmc->gc = gc;
  gc->gmc = gmc;
  GarageScreens* screens = BuildGarageScreens(*menu, *gmc);
  AddBrowserNotice(*menu);  // CHALLENGES, MORE GAMES and the store links
  screens->camera = camera;
  camera->AddComponent<GarageCameraFraming>()->gc = gc;
  AddBestPullsScreen(*menu, *screens);
  menu->SetActive(true);
}

}  // namespace fp
