#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"

#include <string_view>
#include <vector>

namespace fp {

class Light;

struct PhysicMaterial;

// The dirt of every lane, named "LaneDirt". A pulling vehicle names it in its fourth surface
// entry, whose grip the pull tunes before each pull; its other entries must not name it, as
// a wheel takes the first entry that matches.
const PhysicMaterial& LaneDirt();

// Registers a layout for every venue of the data's venues/ folder (venue_data.h), at the path
// its file names; controller.h names the five the contests use (kCountyTrack ...). Each is
// one root object at the origin, named after the last element of its path: the lane's dirt
// (at least 130 m of it past the start line, with the moisture look the pull's ballast optimum
// picks), barriers (and in the arena, walls and roof) that keep clear of the lane-edge lines
// x = +-4.8 m, stands filled with spectators when the scene starts, the venue's own dressing,
// and three pit spawn points, children named kPitSpawnName. Safe to call more than once.
void RegisterTrackLayouts();

// The lamps of a layout, on its root: lit faintly by day and brightly at night.
class TrackLamps : public Component {
 public:
  std::vector<MaterialRef> lamps;       // lamp glass of the floodlights
  std::vector<Ref<Light>> floodlights;  // the light they throw on the lane, at night
  bool indoor = false;                  // the arena's lamps burn whatever the sky

  void SetNight(bool night);
};

// The lane length of the layout at `path` in metres past the start line, or 0.
float TrackLaneLength(std::string_view path);

// Where the bleacher camera of the layout named `name` (the last element of its path, the
// name of its root) stands: high in its main stand, looking across the lane.
Vector3 TrackBleacherView(std::string_view name);

}  // namespace fp
