#pragma once

#include <string>

#include "engine/core/math.h"

namespace fp {

class GameObject;
class Scene;
class VehicleController;

// What the track needs around a vehicle besides its physics and its looks:
// the vehicle's cameras, its dashboard, the exhaust and dirt effects.
struct VehicleRigSpec {
  std::string id;
  std::string vehicle_class;  // class name, e.g. "Super Farm"
  bool is_truck = false;
  std::string exhaust_kind;  // "diesel", "diesel_truck", "v8", "allison", "turbine", "radial"
  Vector3 body_center{0, 1, 0};  // the chassis collider, m, body frame
  Vector3 body_size{1.5f, 1, 4};
  Vector3 driver_eye{0, 2, -0.5f};  // m, body frame
};

// Gives `car` its cameras (into vc.cameras), dashboard and effects. The
// vehicle's wheels, exhaust emitters (vc.exhausts) and driver exist already.
void DressVehicleRig(Scene& scene, GameObject& car, VehicleController& vc,
                     const VehicleRigSpec& spec);

}  // namespace fp
