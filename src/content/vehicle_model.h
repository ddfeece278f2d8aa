#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/material.h"

#include <string>
#include <vector>

namespace toml {
inline namespace v3 {
class table;
}
}  // namespace toml

namespace fp {

class GameObject;
class Scene;

// The silhouette families of the pulling classes.
enum class ModelStyle {
  pickup,          // a modern four-wheel-drive pickup (work and super stock trucks)
  classic_pickup,  // a square-bodied 1970s pickup with the engine through the hood
  tbucket,         // a T-bucket roadster with a short box and an exposed blown engine
  semi,            // a long-hood semi tractor with sleeper and stacks
  cabover,         // a flat-nosed cab-over semi
  farm_tractor,    // a farm tractor with hood, fenders and a cab or a safety frame
  pro_stock,       // a big tractor on huge rear tyres, a row of turbos and stacks
  super_stock,     // the same on a sloping modern hood
  modified,        // a long frame carrying one or more exposed engines
  mini_modified,   // a short frame with one big engine and small tyres
  garden,          // a garden tractor
};

// The style's name in the description ("pickup", "farm_tractor" ...); empty
// text names none.
const char* ModelStyleName(ModelStyle style);

// Engines that can stand in the open (or poke through a hood).
enum class ModelEngine { diesel, v8, allison, turbine, radial };

// How a vehicle looks: its silhouette style and colours and the parts drawn on
// it, read from the [model] table of its description. Nothing here is solid or
// moves the physics; the parts are meshes under the vehicle's objects.
struct VehicleModelSpec {
  std::string display_name;  // what the garage shows, e.g. "Red Stallion"
  std::string style;         // silhouette family, e.g. "pickup", "semi", "farm_tractor"
  ModelStyle kind = ModelStyle::farm_tractor;
  Color paint{0.8f, 0.1f, 0.1f, 1};
  Color trim{0.1f, 0.1f, 0.1f, 1};
  Color frame{0.11f, 0.11f, 0.12f, 1};  // chassis rails, hitch, seat
  Color rims{0.90f, 0.80f, 0.20f, 1};
  Color suit{0.10f, 0.22f, 0.62f, 1};  // the driver's fire suit
  Color helmet{0.92f, 0.92f, 0.90f, 1};
  ModelEngine engine = ModelEngine::diesel;
  int engines = 1;        // exposed engines in a row (modifieds)
  int blowers = 0;        // superchargers on each piston engine
  int turbos = 0;         // turbochargers on show
  int front_weights = 0;  // plates hung on the front weight bracket
  bool wheelie_bars = false;
  bool roll_cage = false;
  bool cab = false;      // tractors: an enclosed cab rather than a safety frame
  bool crew_cab = true;  // pickups: four doors
  bool sleeper = true;   // semis: a sleeper box behind the cab
  bool scoop = false;    // trucks: a scoop on the hood
  bool stripe = false;   // a stripe in the trim colour along the body
  int number = 0;        // the race number on the body, 1 to 99; 0: one made from the id
};

// What the vehicle builder has already made and the model dresses: wheel
// models to put tyres and rims on, the driver, the chain, the exhaust points.
struct VehicleModelRig {
  struct WheelModel {
    GameObject* model = nullptr;  // the wheel's "Tyre" object, spun by the wheel
    // A wheelie tractor's front wheel drawn under the frame, so that it lifts
    // with the nose; the frame's Wheelie copies the spin of `model` onto it.
    // When set, the tyre and rim go here and `model` stays bare.
    GameObject* fake = nullptr;
    float radius = 0.5f;       // m
    float rim_radius = 0.35f;  // m
    float width = 0.3f;        // m (both tyres of a dual pair)
    bool front = false;
    bool dual = false;  // twin tyres on one hub (a Dually's rear)
  };
  std::string id;             // whose number the body carries
  std::string vehicle_class;  // whose badge the body carries; empty: none
  std::vector<WheelModel> wheels;
  Vector3 body_center{0, 1, 0};  // the chassis collider, m, body frame
  Vector3 body_size{1.5f, 1, 4};
  // The wheelie frame: when set, every body part goes under it, so the frame's
  // lift, bounce and twist carry the whole body with them.
  GameObject* frame = nullptr;
  GameObject* driver = nullptr;  // at the driver's chest
  GameObject* chain = nullptr;   // at the hitch, turned to look at the sled
  GameObject* engine = nullptr;
  std::vector<GameObject*> exhausts;  // smoke emitter points; each emits along its +z
};

// Reads the [model] table (null when the description has none) of `file`;
// each problem found is appended as "file: model.key: expected ...".
VehicleModelSpec ParseVehicleModel(const toml::table* model, const std::string& file,
                                   std::vector<std::string>& problems);

// Dresses the vehicle `car` with the meshes of `spec` around `rig`. Among the
// parts are the in-cab needles "RpmNeedle" and "MphNeedle" (each turns about
// its own up axis) and "TyreLook", whose MaterialValues is the tyre look the
// frame's Wheelie writes ("_Lights", "_BumpPower"). No part is solid.
void BuildVehicleModel(Scene& scene, GameObject& car, const VehicleModelSpec& spec,
                       const VehicleModelRig& rig);

// Carries the tyre look that the Wheelie writes into a MaterialValues of the
// same object over to the vehicle's own tyre material, once a frame.
class TyreLook : public Component {
 public:
  MaterialRef material;
  void LateUpdate() override;
};

}  // namespace fp
