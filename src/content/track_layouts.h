#pragma once

namespace fp {

struct PhysicMaterial;

// The dirt of every lane, named "LaneDirt". A pulling vehicle names it in its fourth surface
// entry, whose grip the pull tunes before each pull; its other entries must not name it, as
// a wheel takes the first entry that matches.
const PhysicMaterial& LaneDirt();

// Registers the five layouts at the paths named in controller.h (kCountyTrack ...). Each is
// one root object at the origin, named after the last element of its path: the lane's dirt,
// barriers (and in the arena, walls) that keep clear of the lane-edge lines x = +-4.8 m, and
// three pit spawn points, children named kPitSpawnName. Safe to call more than
// once.
void RegisterTrackLayouts();

}  // namespace fp
