#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace toml {
inline namespace v3 {
class table;
}
}  // namespace toml

namespace fp {

class GameObject;
class Scene;

// How a vehicle looks: its silhouette style and colours and the parts drawn on
// it, read from the [model] table of its description. Nothing here is solid or
// moves the physics; the parts are meshes under the vehicle's objects.
struct VehicleModelSpec {
  std::string style;  // silhouette family, e.g. "pickup", "semi", "farm_tractor", "modified"
  Color paint{0.8f, 0.1f, 0.1f, 1};
  Color trim{0.1f, 0.1f, 0.1f, 1};
  // Further fields belong to the model builder (vehicle_model.cpp).
};

// What the vehicle builder has already made and the model dresses: wheel
// models to put tyres and rims on, the driver, the chain, the exhaust points.
struct VehicleModelRig {
  struct WheelModel {
    GameObject* model = nullptr;  // the wheel's "Tyre" object, spun by the wheel
    float radius = 0.5f;          // m
    float rim_radius = 0.35f;     // m
    float width = 0.3f;           // m
    bool front = false;
    bool dual = false;  // twin tyres on one hub (a Dually's rear)
  };
  std::vector<WheelModel> wheels;
  Vector3 body_center{0, 1, 0};  // the chassis collider, m, body frame
  Vector3 body_size{1.5f, 1, 4};
  GameObject* driver = nullptr;
  GameObject* chain = nullptr;
  GameObject* engine = nullptr;
  std::vector<GameObject*> exhausts;  // smoke emitter points, in the vehicle's frame
};

// Reads the [model] table (null when the description has none) of `file`;
// each problem found is appended as "file: key: what was expected".
VehicleModelSpec ParseVehicleModel(const toml::table* model, const std::string& file,
                                   std::vector<std::string>& problems);

// Dresses the vehicle `car` with the meshes of `spec` around `rig`.
void BuildVehicleModel(Scene& scene, GameObject& car, const VehicleModelSpec& spec,
                       const VehicleModelRig& rig);

}  // namespace fp
