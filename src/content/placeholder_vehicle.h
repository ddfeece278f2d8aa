#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace fp {

class Scene;
class GameObject;

// A stand-in for a pulling vehicle: a sliding body with a drivetrain whose
// speed is the body's, pushed down the lane by a plain forward force.
class PlaceholderDrive : public Component {
 public:
  float drive_force = 0;  // N along +z
  void FixedUpdate() override;
};

// A box-bodied stand-in, 2.4 m wide and 5 m long, on the start line.
GameObject* BuildPlaceholderVehicle(Scene& scene, float mass_kg = 3000);

}  // namespace fp
