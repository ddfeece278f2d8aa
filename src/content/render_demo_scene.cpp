/*
 * Builds a whole pull track out of code: ground, lane, stands, pits, a tractor with its sled,
 * light and camera. BuildRenderDemoScene makes one set of materials and hands it to the builders
 * in turn. BuildTractor must run before BuildCameraAndSun, which retints the particle systems that
 * exist by then. BuildTractor also leaves the two rear hubs in the RenderDemoControls component,
 * whose Update turns them each frame and handles the keys. RegisterRenderDemoScenes offers the
 * same builder under several names with different options.
 */
#include "content/render_demo_scene.h"

#include "content/vehicle_materials.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/post_process.h"
#include "engine/render/quality.h"
#include "engine/render/render_settings.h"
#include "engine/render/sky.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fp {
namespace {

// In world space the start line is z = 0, the pull runs towards +z, x goes across the lane and y =
// 0 is the lane's nominal surface.
constexpr float kLaneLength = 110;   // m of dirt beyond the start line
constexpr float kLaneHalfWidth = 5;  // m
constexpr float kBarrierX = 6.5f;    // m
constexpr float kTractorZ = 38;      // m down the lane, mid-pull

// Smooth noise for the terrain, from a hash of the lattice corners.
float Lattice(int x, int z) {
  // Negative corners are fine here: the cast to unsigned wraps, and so do the products. The same
  // corner gives the same value each time, so neighbouring cells meet without a seam.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // Only the low 16 bits are kept, which gives a value from 0 to 1 with both ends included.
  return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Blends the four lattice corners round the point. std::floor, not a plain cast, picks the cell,
// as a cast rounds towards zero: x = -0.3 must land in cell -1 with a fraction of 0.7.
float SmoothNoise(float x, float z) {
  const int x0 = static_cast<int>(std::floor(x)), z0 = static_cast<int>(std::floor(z));
  float fx = x - static_cast<float>(x0), fz = z - static_cast<float>(z0);
  // Easing the fractions makes the slope zero at the cell borders, so the lattice does not show as
  // creases.
  fx = fx * fx * (3 - 2 * fx);
  fz = fz * fz * (3 - 2 * fz);
  const float a = Lattice(x0, z0), b = Lattice(x0 + 1, z0);
  const float c = Lattice(x0, z0 + 1), d = Lattice(x0 + 1, z0 + 1);
  // This is the bilinear blend multiplied out. With fx = fz = 1 the terms cancel down to d, the
  // far corner.
  return a + (b - a) * fx + (c - a) * fz + (a - b - c + d) * fx * fz;
}

// An eased step from 0 at e0 to 1 at e1, flat outside them. The two edges must differ, or the
// division is by zero. Smooth01(10, 160, 85) has t = 0.5 and returns 0.5.
float Smooth01(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// One set per scene build. The builders reuse these references for many objects, so changing a
// material changes everything that wears it.
struct DemoMaterials {
  MaterialRef terrain, lane, chalk, concrete, wood, crowd, steel, chrome, paint, paint_dark, yellow,
      tyre, rim, weight, banner_red, banner_blue, banner_white, lamp, trailer, tent;
};

// The night flag affects only the lamps' emission; the other materials are the same by day and by
// night.
DemoMaterials MakeMaterials(bool night) {
  DemoMaterials m;
  m.terrain = std::make_shared<Material>("Terrain", ShaderKind::terrain);
  m.terrain->mainTexture = Textures::Find("Tracks/grass");
  m.terrain->SetTexture("_SplatTex", Textures::Find("Tracks/dirt_plain"));
  m.terrain->smoothness = 0.08f;
  m.lane = MakeLitMaterial("Lane", {1, 1, 1, 1}, "Tracks/dirt_damp");
  m.lane->textureOffset = {0.5f, 0};  // puts the texture's tyre tracks on the lane's ruts
  m.lane->smoothness = 0.18f;
  m.chalk = MakeLitMaterial("Chalk", {0.93f, 0.93f, 0.90f, 1});
  m.chalk->smoothness = 0.05f;
  m.concrete = MakeLitMaterial("Concrete", {1, 1, 1, 1}, "Materials/concrete", {0.5f, 0.5f});
  m.wood = MakeLitMaterial("Wood", {0.95f, 0.95f, 0.95f, 1}, "Materials/wood");
  m.crowd = MakeLitMaterial("Crowd", {1, 1, 1, 1}, "Materials/crowd");
  m.crowd->textureScale = {7.5f, 1};
  m.steel = MakeLitMaterial("Steel", {0.85f, 0.86f, 0.88f, 1}, "Materials/metal");
  m.steel->metallic = 0.8f;
  m.steel->smoothness = 0.45f;
  m.chrome = MakeChromeMaterial();
  m.paint = MakeLitMaterial("TractorPaint", {0.78f, 0.10f, 0.08f, 1});
  m.paint->smoothness = 0.72f;
  m.paint_dark = MakeLitMaterial("FramePaint", {0.12f, 0.12f, 0.13f, 1});
  m.paint_dark->smoothness = 0.5f;
  m.yellow = MakeLitMaterial("SledYellow", {0.95f, 0.72f, 0.10f, 1});
  m.yellow->smoothness = 0.55f;
  m.tyre = MakeTyreMaterial();
  m.rim = MakeRimMaterial();
  m.weight = MakeLitMaterial("Weights", {0.52f, 0.53f, 0.55f, 1}, "Materials/metal");
  m.weight->metallic = 0.3f;
  m.weight->smoothness = 0.3f;
  m.banner_red = MakeLitMaterial("BannerRed", {0.80f, 0.12f, 0.10f, 1});
  m.banner_blue = MakeLitMaterial("BannerBlue", {0.10f, 0.22f, 0.62f, 1});
  m.banner_white = MakeLitMaterial("BannerWhite", {0.92f, 0.92f, 0.90f, 1});
  m.lamp = std::make_shared<Material>("Lamp", ShaderKind::unlit);
  m.lamp->color = {0.95f, 0.95f, 0.90f, 1};
  // Lamps glow at night strongly enough to bloom.
  m.lamp->emission = night ? Color{3.0f, 2.9f, 2.6f, 1} : Color{0.2f, 0.2f, 0.18f, 1};
  m.trailer = MakeLitMaterial("Trailer", {0.85f, 0.86f, 0.88f, 1});
  m.trailer->smoothness = 0.6f;
  m.trailer->metallic = 0.2f;
  m.tent = MakeLitMaterial("Tent", {0.95f, 0.95f, 0.93f, 1});
  return m;
}

// Returns the new object so that callers can turn it afterwards. Callers that pass a parent give
// the position relative to it.
GameObject* Put(Scene& scene, const char* name, MeshRef mesh, const MaterialRef& material,
                Vector3 position, Vector3 scale, Transform* parent = nullptr) {
  return CreateMeshObject(scene, name, std::move(mesh), material, position, scale, parent);
}

// The ground round the lane: flat near the track, rising to low hills far off so
// the horizon is land, not the edge of the world. Dirt near the lane and pits.
void BuildTerrain(Scene& scene, const DemoMaterials& m) {
  // 121 vertices at 4 m make 120 cells, or 480 m a side: x from -240 to 240 and z from -200 to
  // 280.
  HeightGrid grid = HeightGrid::Flat(121, 121, 4.0f, {-240, 0, -200});
  grid.colors.resize(grid.heights.size());
  grid.uv_per_metre = {0.22f, 0.22f};
  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 0; c < grid.columns; ++c) {
      const float x = grid.origin.x + static_cast<float>(c) * grid.cell;
      const float z = grid.origin.z + static_cast<float>(r) * grid.cell;
      // Distance from the rectangle of the grounds (lane, stands and pits).
      const float dx = std::max(std::abs(x) - 30.0f, 0.0f);
      // The grounds reach from z = -40 to 150 and 30 m to each side. Inside them dx and dz are
      // both zero, so away is zero and no hill or bump is added.
      const float dz = std::max({-40.0f - z, z - 150.0f, 0.0f});
      const float away = std::sqrt(dx * dx + dz * dz);
      const float hills =
          SmoothNoise(x / 70.0f, z / 70.0f) * 0.7f + SmoothNoise(x / 23.0f, z / 23.0f) * 0.3f;
      // Hills begin 10 m outside the grounds and reach full height at 160 m, between 6 and 28 m.
      // At 85 m out the factor is 0.5, so a middling noise of 0.5 gives 17 * 0.5 = 8.5 m.
      float h = Smooth01(10.0f, 160.0f, away) * (6.0f + 22.0f * hills);
      // Small bumps of up to 25 cm either way fade in between 3 and 25 m out, so they start closer
      // to the grounds than the hills do.
      h += (SmoothNoise(x / 9.0f, z / 9.0f) - 0.5f) * 0.5f * Smooth01(3.0f, 25.0f, away);
      // Under the lane the ground sits lower, so the lane never fights it for depth.
      const float lane = (1 - Smooth01(kLaneHalfWidth + 1, kLaneHalfWidth + 5, std::abs(x))) *
                         (1 - Smooth01(-8.0f, -3.0f, -z)) *
                         (1 - Smooth01(kLaneLength + 3, kLaneLength + 8, z));
      // Across the lane the mask is full out to 6 m from the centre line and gone at 10 m. The
      // fade is as wide as one 4 m cell, since a narrower one would fall between vertices.
      h -= 0.12f * lane;
      // The extra 2 cm keeps flat ground just below y = 0. Where the mask is 1 the flat ground
      // ends up at -0.14 m.
      grid.At(c, r) = h - 0.02f;
      // The dirt share is 1 out to 13 m from the centre line and 0 from 24 m. At x = 18.5 the
      // distance is 14.5, midway between 9 and 20, so it is 0.5. Distance beyond the ends counts
      // at 0.6, which stretches the dirt further that way.
      const float dirt = 1 - Smooth01(9.0f, 20.0f, std::max(std::abs(x) - 4.0f, 0.0f) + dz * 0.6f);
      // Brightness varies between 0.85 and 1.15 in patches about 13 m across. The alpha slot of
      // the vertex colour carries the dirt share, not opacity.
      const float tint = 0.85f + 0.3f * SmoothNoise(x / 13.0f + 7, z / 13.0f);
      grid.colors[static_cast<size_t>(r) * grid.columns + c] = {tint, tint, tint * 0.95f, dirt};
    }
  }
  GameObject* terrain = scene.CreateGameObject("Terrain");
  terrain->AddComponent<MeshRenderer>(Meshes::BuildHeightField(grid), m.terrain);
}

// The lane: a finer height field with the ruts of earlier pulls pressed in.
void BuildLane(Scene& scene, const DemoMaterials& m) {
  const float start = -6;
  // A row of n cells needs n + 1 vertices. 41 columns at 0.25 m span the 10 m width, and (110 + 6
  // + 4) / 0.25 + 1 = 481 rows run from z = -6 to 114. A change of cell size has to be made in the
  // column count too.
  HeightGrid grid = HeightGrid::Flat(41, static_cast<int>((kLaneLength - start + 4) / 0.25f) + 1,
                                     0.25f, {-kLaneHalfWidth, 0, start});
  grid.uv_per_metre = {0.25f, 0.25f};
  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 0; c < grid.columns; ++c) {
      const float x = grid.origin.x + static_cast<float>(c) * grid.cell;
      const float z = grid.origin.z + static_cast<float>(r) * grid.cell;
      float h = 0;
      // Height is summed over the four wheel tracks, so each vertex gets the press of any track
      // close enough to reach it.
      for (float track : {-3.0f, -1.0f, 1.0f, 3.0f}) {
        const float d = std::abs(x - track);
        // The inner pair of ruts is pressed 3.5 cm deep, the outer pair 1.5 cm.
        const float depth = std::abs(track) < 2 ? 0.035f : 0.015f;
        // The floor is flat to 0.2 m from the track's centre and back at lane level by 0.32 m. On
        // this grid a vertex at an inner centre drops 3.5 cm, and the next one, 0.25 m out, about
        // 2.2 cm.
        h -= depth * (1 - Smooth01(0.2f, 0.32f, d));
        h += depth * 0.5f * Smooth01(0.26f, 0.34f, d) * (1 - Smooth01(0.36f, 0.5f, d));
      }
      // Roughness stays within 1.5 cm either way, which the chalk lines below depend on to stay
      // visible.
      h += (SmoothNoise(x * 1.7f, z * 1.7f) - 0.5f) * 0.03f;
      // The edges roll down into the ground beside the lane.
      h -= 0.1f * Smooth01(kLaneHalfWidth - 0.12f, kLaneHalfWidth, std::abs(x));
      // With columns 0.25 m apart, only the outermost vertices at |x| = 5 lie in the edge band and
      // drop 10 cm; those at 4.75 keep their height.
      grid.At(c, r) = h;
    }
  }
  GameObject* lane = scene.CreateGameObject("Lane");
  lane->AddComponent<MeshRenderer>(Meshes::BuildHeightField(grid), m.lane);

  // Lane-edge lines, the start line and distance boards every 100 ft.
  for (float side : {-1.0f, 1.0f})
    Put(scene, "LaneEdgeLine", Meshes::Box(), m.chalk, {side * 4.8f, 0.012f, kLaneLength / 2},
        {0.12f, 0.03f, kLaneLength});
  // The chalk boxes are 3 cm thick and centred at 1.2 cm, so their tops stand at 2.7 cm, clear of
  // the lane's 1.5 cm bumps.
  Put(scene, "StartLine", Meshes::Box(), m.chalk, {0, 0.012f, 0}, {9.6f, 0.03f, 0.15f});
  for (int i = 1; i <= 3; ++i) {
    // 30.48 m is 100 ft, so the boards stand at 30.48, 60.96 and 91.44 m. They go white, red,
    // white.
    const float z = 30.48f * static_cast<float>(i);
    for (float side : {-1.0f, 1.0f}) {
      Put(scene, "MarkerPost", Meshes::Cylinder(), m.steel, {side * 7.4f, 0.9f, z},
          {0.08f, 1.8f, 0.08f});
      Put(scene, "MarkerBoard", Meshes::Box(), i % 2 ? m.banner_white : m.banner_red,
          {side * 7.4f, 1.95f, z}, {0.9f, 0.5f, 0.05f});
    }
  }
}

void BuildBarriers(Scene& scene, const DemoMaterials& m) {
  // One shape for every barrier block: all of them draw in a single call.
  static const MeshRef block = Meshes::BuildRoundedBox({0.6f, 0.8f, 2.9f}, 0.1f, 2);
  // Being static, both meshes are built on the first call and kept for the life of the program, so
  // loading the scene again reuses them.
  static const MeshRef banner = Meshes::BuildRoundedBox({0.05f, 0.7f, 5.8f}, 0.02f, 1);
  for (float side : {-1.0f, 1.0f}) {
    // Blocks are 2.9 m long on a 3 m pitch, which leaves a 10 cm gap between neighbours. The row
    // starts before the start line and runs past the lane's end.
    for (float z = -14; z < kLaneLength + 14; z += 3.0f)
      Put(scene, "Barrier", block, m.concrete, {side * kBarrierX, 0.38f, z}, {1, 1, 1});
    // Sponsor banners hung on the barriers, three colours in turn.
    int k = 0;
    // The colour count starts again for each side, so banners facing each other across the lane
    // match. The banner's centre lies 0.33 m inside the barrier's, which leaves its back about 5
    // mm clear of the block's face.
    for (float z = 4.5f; z < kLaneLength; z += 12.0f, ++k) {
      const MaterialRef& mat = k % 3 == 0   ? m.banner_red
                               : k % 3 == 1 ? m.banner_blue
                                            : m.banner_white;
      Put(scene, "Banner", banner, mat, {side * (kBarrierX - 0.33f), 0.45f, z}, {1, 1, 1});
    }
  }
}

// Stands on the left: stepped wooden benches under a sloped crowd, on steel legs.
void BuildBleachers(Scene& scene, const DemoMaterials& m) {
  constexpr int kSteps = 6;
  // The front edge is at x = -11 and each step goes 1 m further left and 0.45 m higher. Steps,
  // crowd, wall and legs are all worked out from these values, so the stand can be moved or
  // lengthened here.
  constexpr float kRise = 0.45f, kRun = 1.0f, kX0 = -11.0f, kZ0 = 12.0f, kLength = 60.0f;
  GameObject* stand = scene.CreateGameObject("Bleachers");
  for (int i = 0; i < kSteps; ++i) {
    // Step tops run from 1.05 m for the first to 3.3 m for the sixth. The plank is 12 cm thick,
    // hence its centre 6 cm below the top.
    const float top = kRise * static_cast<float>(i + 1) + 0.6f;
    Put(scene, "Step", Meshes::Box(), m.wood,
        {kX0 - kRun * (static_cast<float>(i) + 0.5f), top - 0.06f, kZ0 + kLength / 2},
        {kRun, 0.12f, kLength}, &stand->transform());
  }
  // The crowd sits on the slope of the steps, facing the lane.
  const float slope_len = std::sqrt(kRun * kRun + kRise * kRise) * kSteps;
  // The plane is centred halfway up the steps and lifted 0.35 m. In the rotation product the
  // right-hand factor acts first: the plane tilts by atan2(0.45, 1), about 24 degrees, and then
  // turns so that its 60 m width runs along the lane. The factor 57.2958 turns radians into
  // degrees.
  GameObject* crowd =
      Put(scene, "Crowd", Meshes::Plane(), m.crowd,
          {kX0 - kRun * kSteps * 0.5f, 0.6f + kRise * kSteps * 0.5f + 0.35f, kZ0 + kLength / 2},
          {kLength, 1, slope_len}, &stand->transform());
  // The plane's +z runs along the stand; turn it so it lies on the slope and faces the lane.
  crowd->transform().SetLocalRotation(AngleAxis(-90, {0, 1, 0}) *
                                      AngleAxis(-std::atan2(kRise, kRun) * 57.2958f, {1, 0, 0}));
  crowd->GetComponent<MeshRenderer>()->castShadows = true;
  Put(scene, "BackWall", Meshes::Box(), m.wood,
      {kX0 - kRun * kSteps - 0.1f, 2.3f, kZ0 + kLength / 2}, {0.2f, 4.2f, kLength},
      &stand->transform());
  // Legs stand every 5 m under every second step. Each leg's centre is at half its height, which
  // keeps the foot at y = 0 however tall it is. The extra 0.1 keeps the last row at z = 72 in the
  // loop despite rounding.
  for (float z = kZ0; z <= kZ0 + kLength + 0.1f; z += 5.0f)
    for (int i = 0; i <= kSteps; i += 2)
      Put(scene, "StandLeg", Meshes::Cylinder(), m.steel,
          {kX0 - kRun * static_cast<float>(i) - 0.1f, 0.35f + kRise * static_cast<float>(i) * 0.5f,
           z},
          {0.12f, 0.7f + kRise * static_cast<float>(i), 0.12f}, &stand->transform());
}

// Light towers along both sides, each a mast with a bank of lamps.
void BuildLightTowers(Scene& scene, const DemoMaterials& m) {
  for (float side : {-1.0f, 1.0f}) {
    for (float z = -5; z <= kLaneLength + 5; z += 38.0f) {
      // The left masts stand further out because the stand's back wall reaches x = -17.2; at 11 m
      // they would come up through the benches.
      const float x = side * (side < 0 ? 19.0f : 11.0f);
      Put(scene, "Mast", Meshes::Cylinder(), m.steel, {x, 7.5f, z}, {0.35f, 15, 0.35f});
      // Subtracting side * offset moves a part towards the lane on either side, so frame and lamps
      // face the track. The lamps go further in than the frame, to sit on its front.
      Put(scene, "LampFrame", Meshes::Box(), m.paint_dark, {x - side * 0.3f, 15.2f, z},
          {0.3f, 1.1f, 2.6f});
      for (int i = 0; i < 3; ++i)
        Put(scene, "Lamp", Meshes::Box(), m.lamp,
            {x - side * 0.47f, 15.2f, z - 0.85f + 0.85f * static_cast<float>(i)},
            {0.05f, 0.7f, 0.7f});
    }
  }
}

// Trailers and a tent in the pits on the right, hay bales before the stands.
void BuildPits(Scene& scene, const DemoMaterials& m) {
  for (int i = 0; i < 4; ++i) {
    GameObject* trailer = scene.CreateGameObject("Trailer");
    // Odd trailers are set 1.5 m back and turned the other way, so the row does not look ruled.
    trailer->transform().SetPosition(
        {16.0f + (i % 2 ? 1.5f : 0.0f), 0, 6.0f + 17.0f * static_cast<float>(i)});
    trailer->transform().SetEulerAngles({0, i % 2 ? 8.0f : -6.0f, 0});
    Transform* t = &trailer->transform();
    // The static sits inside the loop but is still built just once, and the four trailers share
    // it.
    static const MeshRef body = Meshes::BuildRoundedBox({2.5f, 2.9f, 12.0f}, 0.18f, 3);
    Put(scene, "TrailerBody", body, m.trailer, {0, 1.9f, 0}, {1, 1, 1}, t);
    // The stripe is 2 cm wider than the body, so it stands 1 cm proud on each side and does not
    // flicker against it.
    Put(scene, "TrailerStripe", Meshes::Box(), i % 2 ? m.banner_blue : m.banner_red, {0, 1.5f, 0},
        {2.52f, 0.35f, 11.6f}, t);
    // A cylinder's axis is y, so a quarter turn about z lays it across the trailer. Scale applies
    // before rotation: 0.8 stays the wheel's diameter and 0.3 its width.
    for (float dz : {-2.2f, -1.1f})
      for (float s : {-1.0f, 1.0f})
        Put(scene, "TrailerWheel", Meshes::Cylinder(), m.paint_dark, {s * 1.05f, 0.4f, dz},
            {0.8f, 0.3f, 0.8f}, t)
            ->transform()
            .SetLocalEulerAngles({0, 0, 90});
  }
  Put(scene, "TentRoof", Meshes::Cone(), m.tent, {22, 3.7f, 62}, {7, 1.6f, 7});
  for (float dx : {-3.0f, 3.0f})
    for (float dz : {-3.0f, 3.0f})
      Put(scene, "TentPole", Meshes::Cylinder(), m.steel, {22 + dx, 1.45f, 62 + dz},
          {0.08f, 2.9f, 0.08f});
  // Round bales, one mesh and one material, so all of them draw in one call.
  const MaterialRef hay =
      MakeLitMaterial("Hay", {1.0f, 0.95f, 0.62f, 1}, "Tracks/dirt_plain", {1.5f, 1.5f});
  for (int i = 0; i < 8; ++i)
    Put(scene, "HayBale", Meshes::Cylinder(), hay,
        {-9.2f, 0.6f, 16.0f + 6.5f * static_cast<float>(i)}, {1.2f, 1.3f, 1.2f})
        ->transform()
        .SetLocalEulerAngles({0, 0, 90});
}

ParticleSystem* AddExhaustSmoke(GameObject& stack, Scene& scene) {
  GameObject* emitter = scene.CreateGameObject("ExhaustSmoke", &stack.transform());
  emitter->transform().SetLocalPosition({0, 0.55f, 0});
  // The emitter's forward axis points up and leans back. The up hint is +z because forward is
  // nearly vertical, and a vertical hint would be almost parallel to it.
  emitter->transform().SetLocalRotation(LookRotation({0.0f, 1.0f, -0.25f}, {0, 0, 1}));
  auto* ps = emitter->AddComponent<ParticleSystem>();
  // World space leaves puffs where they were released if the stack moves, instead of dragging the
  // plume along.
  ps->simulationSpace = ParticleSpace::world;
  ps->inheritVelocity = 1;
  ps->emissionRate = 45;
  ps->startLifetime = {1.6f, 2.6f};
  ps->startSpeed = {3.5f, 5.5f};
  ps->startSize = {0.25f, 0.4f};
  ps->endSize = 8;
  ps->shapeAngle = 10;
  // Negative gravity makes the smoke rise, while drag takes away its first speed.
  ps->gravityModifier = -0.06f;
  ps->drag = 0.9f;
  ps->rotationSpeed = {-40, 40};
  ps->startColor = {{0.26f, 0.26f, 0.27f, 0.45f}, {0.46f, 0.46f, 0.47f, 0.32f}};
  ps->fadeIn = 0.05f;
  ps->fadeOut = 0.7f;
  // 45 a second living at most 2.6 s is about 117 particles, so the cap of 160 does not cut the
  // plume. Raise both together.
  ps->maxParticles = 160;
  ps->prewarm = true;
  ps->material = MakeParticleMaterial("Smoke", "Particles/smoke", BlendMode::alpha, 3100);
  return ps;
}

void AddStackFlame(GameObject& stack, Scene& scene) {
  GameObject* emitter = scene.CreateGameObject("StackFlame", &stack.transform());
  emitter->transform().SetLocalPosition({0, 0.5f, 0});
  // Forward is straight up here, so the hint has to be another axis for the rotation to be
  // defined.
  emitter->transform().SetLocalRotation(LookRotation({0, 1, 0}, {0, 0, 1}));
  auto* ps = emitter->AddComponent<ParticleSystem>();
  ps->emissionRate = 60;
  ps->startLifetime = {0.12f, 0.25f};
  ps->startSpeed = {3.0f, 5.0f};
  ps->startSize = {0.14f, 0.24f};
  ps->endSize = 0.35f;
  ps->shapeAngle = 6;
  ps->startColor = {{1.0f, 0.42f, 0.10f, 0.8f}, {1.0f, 0.62f, 0.22f, 0.7f}};
  ps->fadeIn = 0.0f;
  ps->fadeOut = 0.6f;
  ps->maxParticles = 40;
  ps->prewarm = true;
  // Additive blending also keeps the flames out of the tint pass in BuildCameraAndSun, so they
  // stay as bright at night.
  ps->material = MakeParticleMaterial("Flame", "Particles/soft", BlendMode::additive, 3200);
  ps->material->color = {1.0f, 1.0f, 1.0f, 1};
}

// Both emitters are placed in world space and are not children of the hub. As children they would
// be swung round with the wheel when Update turns it. They are therefore fixed where the hub stood
// at the time of the call.
void AddDirtRoost(Transform& wheel_hub, Scene& scene, float side) {
  GameObject* emitter = scene.CreateGameObject("DirtRoost");
  // Thrown back and up from the rear of the tyre where it meets the ground.
  emitter->transform().SetPosition(wheel_hub.position() + Vector3(side * 0.1f, -0.75f, -0.95f));
  emitter->transform().SetRotation(LookRotation({side * 0.15f, 0.75f, -1.0f}));
  auto* ps = emitter->AddComponent<ParticleSystem>();
  ps->simulationSpace = ParticleSpace::world;
  ps->emissionRate = 140;
  ps->startLifetime = {0.7f, 1.2f};
  ps->startSpeed = {5.0f, 9.0f};
  ps->startSize = {0.07f, 0.17f};
  ps->shapeAngle = 14;
  ps->shapeRadius = 0.35f;
  ps->gravityModifier = 1;
  ps->rotationSpeed = {-200, 200};
  ps->startColor = {{0.46f, 0.34f, 0.22f, 1}, {0.58f, 0.45f, 0.31f, 1}};
  ps->fadeIn = 0;
  ps->fadeOut = 0.2f;
  // 140 a second for at most 1.2 s comes to 168 clods, below this cap.
  ps->maxParticles = 200;
  ps->prewarm = true;
  ps->material = MakeParticleMaterial("ThrownDirt", "Particles/dirt", BlendMode::alpha, 3098);

  GameObject* dust = scene.CreateGameObject("DustCloud");
  dust->transform().SetPosition(wheel_hub.position() + Vector3(side * 0.2f, -0.6f, -1.2f));
  dust->transform().SetRotation(LookRotation({side * 0.3f, 0.5f, -1.0f}));
  auto* d = dust->AddComponent<ParticleSystem>();
  d->simulationSpace = ParticleSpace::world;
  d->emissionRate = 12;
  d->startLifetime = {2.0f, 3.0f};
  d->startSpeed = {1.5f, 3.0f};
  d->startSize = {0.8f, 1.4f};
  d->endSize = 3.5f;
  d->shapeAngle = 25;
  d->drag = 0.6f;
  d->gravityModifier = -0.02f;
  d->rotationSpeed = {-20, 20};
  d->startColor = {{0.55f, 0.45f, 0.33f, 0.30f}, {0.62f, 0.52f, 0.40f, 0.22f}};
  d->fadeIn = 0.15f;
  d->fadeOut = 0.6f;
  // 12 a second for 2 to 3 s would hold about 24 to 36 puffs, so this cap, and not just the rate,
  // limits how thick the dust gets.
  d->maxParticles = 25;
  d->prewarm = true;
  d->material = MakeParticleMaterial("Dust", "Particles/smoke", BlendMode::alpha, 3099);
}

// The hub carries no mesh; tyre and rim hang from it, so turning the hub spins both. Width is
// width_scale times the diameter, and the rim is 5% narrower so that it stays inside the tyre.
GameObject* Wheel(Scene& scene, const DemoMaterials& m, Transform* parent, const char* name,
                  Vector3 position, float diameter, float width_scale, const TyreShape& shape) {
  GameObject* hub = scene.CreateGameObject(name, parent);
  hub->transform().SetLocalPosition(position);
  Put(scene, "Tyre", Meshes::PullingTyre(shape), m.tyre, {0, 0, 0},
      {width_scale * diameter, diameter, diameter}, &hub->transform());
  Put(scene, "Rim", Meshes::Rim(), m.rim, {0, 0, 0},
      {width_scale * diameter * 0.95f, diameter, diameter}, &hub->transform());
  return hub;
}

// A modified pulling tractor facing down the lane, its rear tyres on the start line.
GameObject* BuildTractor(Scene& scene, const DemoMaterials& m, RenderDemoControls& controls) {
  GameObject* tractor = scene.CreateGameObject("Tractor");
  // The origin is on the ground under the rear axle, 38 m past the start line. The parts below are
  // placed relative to it, with +z towards the nose.
  tractor->transform().SetPosition({0, 0, kTractorZ});
  Transform* t = &tractor->transform();
  const TyreShape rear_shape{};
  TyreShape front_shape;
  front_shape.lugs_per_side = 16;
  front_shape.lug_height = 0.025f;
  front_shape.width = 0.4f;
  // Hub height has to be half the diameter for the tyre to touch the ground: 1.86 / 2 = 0.93 at
  // the rear and 0.92 / 2 = 0.46 at the front.
  GameObject* rl = Wheel(scene, m, t, "RearLeft", {-1.2f, 0.93f, 0}, 1.86f, 1.0f, rear_shape);
  GameObject* rr = Wheel(scene, m, t, "RearRight", {1.2f, 0.93f, 0}, 1.86f, 1.0f, rear_shape);
  Wheel(scene, m, t, "FrontLeft", {-0.95f, 0.46f, 4.2f}, 0.92f, 1.0f, front_shape);
  Wheel(scene, m, t, "FrontRight", {0.95f, 0.46f, 4.2f}, 0.92f, 1.0f, front_shape);
  // These are plain pointers into the scene, so the hubs have to live as long as the controls use
  // them.
  controls.rear_left = &rl->transform();
  controls.rear_right = &rr->transform();

  // Frame rails, the block and a long hood, the cab over the rear axle.
  for (float s : {-1.0f, 1.0f})
    Put(scene, "FrameRail", Meshes::Box(), m.paint_dark, {s * 0.42f, 0.72f, 2.2f},
        {0.14f, 0.22f, 5.4f}, t);
  static const MeshRef hood = Meshes::BuildRoundedBox({1.0f, 0.8f, 3.4f}, 0.22f, 4);
  Put(scene, "Hood", hood, m.paint, {0, 1.3f, 2.6f}, {1, 1, 1}, t);
  Put(scene, "Grille", Meshes::Box(), m.chrome, {0, 1.25f, 4.32f}, {0.8f, 0.6f, 0.05f}, t);
  Put(scene, "Block", Meshes::RoundedBox(), m.steel, {0, 0.85f, 2.3f}, {0.7f, 0.5f, 1.8f}, t);
  static const MeshRef fender = Meshes::BuildRoundedBox({0.95f, 0.12f, 1.7f}, 0.05f, 2);
  for (float s : {-1.0f, 1.0f}) {
    Put(scene, "Fender", fender, m.paint, {s * 1.2f, 1.98f, 0}, {1, 1, 1}, t);
    Put(scene, "FenderSide", Meshes::Box(), m.paint, {s * 0.7f, 1.5f, 0}, {0.06f, 0.95f, 1.6f}, t);
  }
  Put(scene, "Seat", Meshes::RoundedBox(), m.paint_dark, {0, 1.55f, -0.2f}, {0.55f, 0.25f, 0.5f},
      t);
  // The driver: fire suit and helmet.
  Put(scene, "DriverBody", Meshes::RoundedBox(), m.banner_blue, {0, 1.95f, -0.25f},
      {0.5f, 0.6f, 0.32f}, t);
  Put(scene, "Helmet", Meshes::Sphere(), m.banner_white, {0, 2.42f, -0.22f}, {0.3f, 0.3f, 0.32f},
      t);
  Put(scene, "Visor", Meshes::Box(), m.paint_dark, {0, 2.43f, -0.07f}, {0.22f, 0.09f, 0.04f}, t);
  Put(scene, "SeatBack", Meshes::RoundedBox(), m.paint_dark, {0, 1.9f, -0.5f}, {0.55f, 0.6f, 0.12f},
      t);
  Put(scene, "RollBar", Meshes::Tube(), m.chrome, {0, 2.35f, -0.62f}, {0.09f, 1.6f, 0.09f}, t)
      ->transform()
      .SetLocalEulerAngles({0, 0, 90});
  // The legs are 1 m tall and centred at 1.85, so their tops meet the bar at 2.35. They stand at
  // 0.78 m, just inside the ends of the 1.6 m bar.
  for (float s : {-1.0f, 1.0f})
    Put(scene, "RollBarLeg", Meshes::Tube(), m.chrome, {s * 0.78f, 1.85f, -0.62f},
        {0.09f, 1.0f, 0.09f}, t);
  Put(scene, "Drawbar", Meshes::Box(), m.paint_dark, {0, 0.55f, -1.25f}, {0.25f, 0.12f, 1.4f}, t);
  for (float s : {-1.0f, 1.0f}) {
    GameObject* bar = Put(scene, "WheelieBar", Meshes::Tube(), m.chrome, {s * 0.55f, 0.5f, -2.0f},
                          {0.07f, 2.2f, 0.07f}, t);
    // At 80 degrees the tube lies almost flat with its rear end lower, about 0.31 m up, just above
    // the roller.
    bar->transform().SetLocalEulerAngles({80, 0, 0});
    // The roller's centre height equals its radius, 0.14 m, so it rests on the ground.
    GameObject* roller = Put(scene, "WheelieRoller", Meshes::Cylinder(), m.paint_dark,
                             {s * 0.55f, 0.14f, -3.05f}, {0.28f, 0.12f, 0.28f}, t);
    roller->transform().SetLocalEulerAngles({0, 0, 90});
  }
  // Front weights: a stack of identical plates, one draw for all of them.
  for (int i = 0; i < 8; ++i)
    Put(scene, "WeightPlate", Meshes::RoundedBox(), m.weight,
        {0, 0.75f, 4.7f + 0.12f * static_cast<float>(i)}, {0.95f, 0.55f, 0.08f}, t);
  // Four chrome stacks through the hood, the first two smoking, all flaming.
  for (int i = 0; i < 4; ++i) {
    const float x = (i % 2 ? 0.22f : -0.22f);
    // The integer division is wanted: i / 2 gives 0, 0, 1, 1, so the stacks form two rows at z =
    // 1.9 and 2.5, while i % 2 picks the side. The two that smoke are the row nearer the driver.
    const float z = 1.9f + (i / 2) * 0.6f;
    GameObject* stack =
        Put(scene, "Stack", Meshes::Tube(), m.chrome, {x, 2.05f, z}, {0.16f, 1.1f, 0.16f}, t);
    if (i < 2) AddExhaustSmoke(*stack, scene);
    AddStackFlame(*stack, scene);
  }
  // This has to come after the tractor and its hubs are in place, because AddDirtRoost reads the
  // hubs' world positions once.
  for (float s : {-1.0f, 1.0f}) AddDirtRoost(s < 0 ? rl->transform() : rr->transform(), scene, s);
  return tractor;
}

// The weight-transfer sled behind the tractor, chained to its drawbar.
void BuildSled(Scene& scene, const DemoMaterials& m) {
  GameObject* sled = scene.CreateGameObject("Sled");
  // The sled is not a child of the tractor; only kTractorZ keeps them in line. The chain runs from
  // 34.5 to 37.3 m and so overlaps the drawbar, whose rear end is at 36.05. Change the 4 m gap and
  // the chain's length has to follow.
  sled->transform().SetPosition({0, 0, kTractorZ - 4.0f});
  Transform* t = &sled->transform();
  Put(scene, "SledFrame", Meshes::Box(), m.yellow, {0, 0.7f, -4}, {2.4f, 0.3f, 9}, t);
  Put(scene, "Pan", Meshes::Box(), m.steel, {0, 0.12f, 0.6f}, {2.6f, 0.16f, 1.2f}, t);
  Put(scene, "WeightBox", Meshes::Box(), m.yellow, {0, 1.4f, -5}, {2.3f, 1.1f, 2.6f}, t);
  // Plates are 0.2 m thick on a 0.22 m pitch, starting 1 cm above the weight box's top at 1.95.
  for (int i = 0; i < 5; ++i)
    Put(scene, "SledWeight", Meshes::Box(), m.weight,
        {0, 2.06f + 0.22f * static_cast<float>(i), -5}, {2.0f, 0.2f, 2.2f}, t);
  Put(scene, "Tower", Meshes::Box(), m.yellow, {0, 2.0f, -1.2f}, {0.3f, 2.6f, 0.3f}, t);
  Put(scene, "Cab", Meshes::RoundedBox(), m.banner_white, {0, 1.7f, -8}, {1.6f, 1.7f, 1.4f}, t);
  for (float s : {-1.0f, 1.0f}) {
    GameObject* w = Put(scene, "SledWheel", Meshes::Cylinder(), m.paint_dark,
                        {s * 1.35f, 0.55f, -7.2f}, {1.1f, 0.45f, 1.1f}, t);
    w->transform().SetLocalEulerAngles({0, 0, 90});
  }
  GameObject* chain =
      Put(scene, "Chain", Meshes::Box(), m.steel, {0, 0.5f, 1.9f}, {0.06f, 0.06f, 2.8f}, t);
  chain->transform().SetLocalEulerAngles({-2, 0, 0});
}

void BuildCameraAndSun(Scene& scene, const RenderDemoOptions& options) {
  GameObject* sun_object = scene.CreateGameObject("Sun");
  auto* sun = sun_object->AddComponent<Light>();
  RenderSettings& rs = RenderSettings::Of(scene);
  // The light must exist before this call, which takes it as the sky's sun.
  rs.ApplySky(options.night ? Skies::Night(0) : Skies::Day(0), sun);
  // Particles are not lit, so smoke and dust take the sky's ambient light into
  // their colours (as the game's own dirt does), relative to the day they were
  // set for; only half-way, as the floodlights still catch them at night.
  const Color ambient = rs.ambientLight;
  const Color day = Skies::Get(Skies::Day(0)).suggested_ambient;
  for (ParticleSystem* ps : ParticleSystem::all()) {
    if (ps->sharedMaterial().blend != BlendMode::alpha) continue;
    // Both ends of the colour range are scaled alike and alpha is left alone. The square root is
    // the half-way part: ambient at a quarter of the day's gives a factor of 0.5, so a red of 0.26
    // becomes 0.13. The day's ambient must be above zero in each channel.
    for (Color* c : {&ps->startColor.min, &ps->startColor.max}) {
      c->r = std::min(c->r * std::sqrt(ambient.r / day.r), 1.0f);
      c->g = std::min(c->g * std::sqrt(ambient.g / day.g), 1.0f);
      c->b = std::min(c->b * std::sqrt(ambient.b / day.b), 1.0f);
    }
  }
  // These values come after ApplySky so that they have the last word. At night what ApplySky set
  // is kept.
  if (!options.night) {
    // Afternoon sun over the camera's left shoulder; shadows fall back across the lane.
    sun_object->transform().SetEulerAngles({30, 72, 0});
    sun->intensity = 1.4f;
    rs.ambientLight = {0.42f, 0.46f, 0.55f, 1};
  }

  GameObject* camera_object = scene.CreateGameObject("MainCamera");
  camera_object->SetTag("MainCamera");
  camera_object->transform().SetPosition({-5.6f, 2.7f, kTractorZ + 11.0f});
  // LookAt works from the current position, so the position is set first. The camera stands 11 m
  // ahead of the rear axle, left of the centre line, and looks back past the tractor at the sled.
  camera_object->transform().LookAt({0.9f, 1.0f, kTractorZ - 3.0f});
  auto* camera = camera_object->AddComponent<Camera>();
  camera->fieldOfView = 50;
  camera->nearClipPlane = 0.3f;
  // The terrain's furthest corner is about 350 m from the camera, well within this range.
  camera->farClipPlane = 900;
  auto* post = camera_object->AddComponent<PostProcessLayer>();
  // The layer gets its own copy of the preset. Quality 0 and 1 both take the medium one, and the
  // choice is made once, at build time.
  post->profile = std::make_shared<PostProcessProfile>(
      options.quality >= 2 ? PostProcessProfile::High() : PostProcessProfile::Medium());
}

}  // namespace

void BuildRenderDemoScene(Scene& scene, const RenderDemoOptions& options) {
  QualitySettings::SetQualityLevel(options.quality);
  const DemoMaterials m = MakeMaterials(options.night);
  BuildTerrain(scene, m);
  BuildLane(scene, m);
  BuildBarriers(scene, m);
  BuildBleachers(scene, m);
  BuildLightTowers(scene, m);
  BuildPits(scene, m);
  GameObject* controls_object = scene.CreateGameObject("RenderDemoControls");
  // The component is made before the tractor because BuildTractor fills in its wheel pointers.
  auto* controls = controls_object->AddComponent<RenderDemoControls>();
  BuildTractor(scene, m, *controls);
  BuildSled(scene, m);
  BuildCameraAndSun(scene, options);
}

// Registering only stores the builders; a scene is built when its function is called. The braces
// give night first and quality second, so {false, 0} is daytime at level 0, and {} takes the
// options' defaults.
void RegisterRenderDemoScenes() {
  SceneManager::Register("RenderDemo", [](Scene& s) { BuildRenderDemoScene(s, {}); });
  SceneManager::Register("RenderDemoNight", [](Scene& s) { BuildRenderDemoScene(s, {true, 2}); });
  SceneManager::Register("RenderDemoQuality0", [](Scene& s) {
    BuildRenderDemoScene(s, {false, 0});
  });
  SceneManager::Register("RenderDemoQuality1", [](Scene& s) {
    BuildRenderDemoScene(s, {false, 1});
  });
}

// Scaling by the frame time keeps the spin the same at any frame rate: a speed of 360 at 60 frames
// a second gives a step of 6. A hub that was never set is skipped.
void RenderDemoControls::Update() {
  const float step = wheel_speed * Time::deltaTime;
  for (Transform* w : {rear_left, rear_right})
    if (w) w->Rotate({step, 0, 0});
  if (Input::GetKeyDown(KeyCode::escape)) Application::Quit();
  // The remainder wraps the level after the highest one back to 0.
  if (Input::GetKeyDown(KeyCode::f3))
    QualitySettings::SetQualityLevel((QualitySettings::GetQualityLevel() + 1) %
                                     QualitySettings::kLevelCount);
  if (Input::GetKeyDown(KeyCode::f2)) {
    // The counter is never reset; the remainder turns it into a sky index. With four skies, step 5
    // shows sky 1. Only the sky is applied again: the particles keep the tint they were given when
    // the scene was built.
    ++sky_step_;
    RenderSettings& rs = RenderSettings::Active();
    Light* sun = Light::Main();
    rs.ApplySky(sky_step_ % Skies::Count(), sun);
  }
}

}  // namespace fp
