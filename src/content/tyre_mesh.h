#pragma once

// The pulling tyre and its rim: generators of the game's own, beside the engine's shared
// shapes in the Meshes namespace.
#include "engine/render/mesh.h"

#include <memory>

namespace fp {

// The shape of a pulling tyre's tread: chevron lugs in two rows that meet
// near the centre line, each row offset by half a lug pitch.
struct TyreShape {
  int lugs_per_side = 22;
  float lug_height = 0.06f;      // of the diameter
  float lug_width = 0.09f;       // along the tread, of the diameter
  float lug_angle = 38;          // degrees from the axle
  float shoulder_round = 0.18f;  // rounding of the carcass edge, of the width
  float width = 0.55f;           // of the diameter

  bool operator==(const TyreShape&) const = default;
};

namespace Meshes {
// Axle along x, 1 m across, width as the shape says; built once per shape and kept.
MeshRef PullingTyre(const TyreShape& shape = {});
// A smooth wheel rim (disc with a dish), axle along x, for the tyre's centre.
MeshRef Rim();
std::shared_ptr<Mesh> BuildPullingTyre(const TyreShape& shape, int segments);
}  // namespace Meshes

}  // namespace fp
