#pragma once

// The pieces a venue is dressed with, each built by code from the few numbers its data file
// gives (content/venue_data.h): a stand of so many rows, a light pole or tower, a fence, a
// tent, the fairground rides, the announcer's stand, the scoreboard, the pits' haulers and
// the indoor arena's shell and rigging. track_layouts.cpp places them.
#include "content/venue_data.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

class Light;

namespace venue {

// The materials of one layout.
struct Kit {
  MaterialRef lane, ground, chalk, concrete, wood, wood_dark, aluminium, steel, paint_white,
      paint_red, paint_blue, paint_green, paint_yellow, canvas_white, canvas_red, canvas_blue, lamp,
      board, digit, hay, spectator, dirt_mound, roof, seat_red, seat_blue, glass, flag;
  std::vector<MaterialRef> lamps;
  std::vector<Ref<Light>> floodlights;
};

// A child of `parent` at `local_position`, turned by `yaw` degrees.
GameObject* Child(Scene& scene, std::string name, GameObject& parent, Vector3 local_position,
                  float yaw = 0);

// One layout under construction: its root, scene and materials.
struct Build {
  Scene& scene;
  GameObject& root;
  const VenueSpec& spec;
  Kit& k;

  GameObject* Mesh(const char* name, MeshRef mesh, const MaterialRef& material, Vector3 position,
                   Vector3 scale, GameObject* parent = nullptr, float yaw = 0,
                   bool shadows = true) {
    GameObject* object = CreateMeshObject(scene, name, std::move(mesh), material, position, scale,
                                          &(parent ? *parent : root).transform());
    if (yaw != 0) object->transform().SetLocalEulerAngles({0, yaw, 0});
    if (!shadows) object->GetComponent<MeshRenderer>()->castShadows = false;
    return object;
  }
  GameObject* Box(const char* name, const MaterialRef& material, Vector3 position, Vector3 size,
                  GameObject* parent = nullptr, float yaw = 0, bool shadows = true) {
    return Mesh(name, Meshes::Box(), material, position, size, parent, yaw, shadows);
  }
  GameObject* Cylinder(const char* name, const MaterialRef& material, Vector3 position,
                       Vector3 size, GameObject* parent = nullptr) {
    return Mesh(name, Meshes::Cylinder(), material, position, size, parent);
  }
  // A long straight run of a box shape cut into pieces of about `piece` metres, so textures
  // keep their size and every piece shares one instanced draw.
  void Run(const char* name, const MaterialRef& material, Vector3 from, Vector3 to, Vector2 section,
           float piece, GameObject* parent = nullptr, bool shadows = true) {
    const Vector3 d = to - from;
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    if (length < 0.01f) return;
    const int count = std::max(1, static_cast<int>(std::round(length / piece)));
    const float yaw = std::atan2(d.x, d.z) * 180 / kPi;
    const float each = length / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
      const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
      Box(name, material, from + d * t, {section.x, section.y, each * 1.002f}, parent, yaw,
          shadows);
    }
  }
};

struct StandStyle {
  int rows;
  float rise, run;    // m per row
  MaterialRef seat;   // the planks or seats
  MaterialRef frame;  // risers and the frame under the rows
  bool roof;          // a cantilever roof over the top rows
  bool back_wall;
  float base;  // m of the front row's plank above the ground
  float fill;  // percent of seats taken at full quality
};

// The stand style a venue's stand names, with its rows and fill.
StandStyle StyleOf(const VenueStand& s, const Kit& k);
// "white", "red" or "blue" canvas.
const MaterialRef& Canvas(const Kit& k, std::string_view name);

// A stand along the lane at (`x`, `z`), `length` m long; `side` is the side of the lane it
// stands on. Its rows rise away from the lane and a FanPlacer fills them when the scene starts.
GameObject* BuildStand(Build& b, float x, float z, float length, float side, const StandStyle& s,
                       GameObject* parent = nullptr, float yaw_extra = 0);
// A wooden light pole, or a tall steel tower, its lamps turned to `facing`; each throws a
// floodlight onto the lane at night.
void BuildLightPole(Build& b, Vector3 at, float height, float facing, bool tower);
// Post-and-rail (or chain-link) fencing along a path of corners.
void BuildFence(Build& b, const std::vector<Vector3>& corners, bool chain_link);
void BuildTent(Build& b, Vector3 at, float size, const MaterialRef& canvas, float yaw);
void BuildFerrisWheel(Build& b, Vector3 at, float radius, float yaw);
void BuildSwingRide(Build& b, Vector3 at);
void BuildAnnouncerStand(Build& b, Vector3 at, float facing);
void BuildScoreboard(Build& b, Vector3 at, float width, float height_above);
// Haulers and trailers behind the pit spawn points.
void BuildPits(Build& b);
void BuildArenaShell(Build& b, const VenueArena& a);
void BuildArenaRigging(Build& b, const VenueArena& a);

}  // namespace venue
}  // namespace fp
