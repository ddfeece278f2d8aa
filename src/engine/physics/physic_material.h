#pragma once

#include <string>

namespace fp {

// Surface properties of a collider. Bullet has a single friction coefficient,
// so dynamicFriction is the one the simulation uses; staticFriction is kept for
// game code that wants it. Two touching surfaces multiply their values.
// Game code tells surfaces apart by name ("Dirt", "Concrete").
struct PhysicMaterial {
  std::string name;
  float dynamicFriction = 0.6f;
  float staticFriction = 0.6f;
  float bounciness = 0;  // 0 = no bounce, 1 = elastic
};

}  // namespace fp
