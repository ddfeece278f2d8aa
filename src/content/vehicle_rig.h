#pragma once

#include "engine/core/math.h"

#include <string>
#include <string_view>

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
  // "diesel", "diesel_truck", "v8", "allison", "turbine", "radial"; empty is "diesel".
  std::string exhaust_kind;
  Vector3 body_center{0, 1, 0};  // the chassis collider, m, body frame
  Vector3 body_size{1.5f, 1, 4};
  Vector3 driver_eye{0, 2, -0.5f};  // m, body frame
};

// Names of the four cameras every vehicle gets, in the order of its camera cycle.
inline constexpr const char* kChaseCameraName = "ChaseCamera";
inline constexpr const char* kSideCameraName = "SideCamera";
inline constexpr const char* kDriverCameraName = "DriverCamera";
inline constexpr const char* kOrbitCameraName = "OrbitCamera";
// The child holding the vehicle's headlights and gauge lamp, inactive until night falls.
inline constexpr std::string_view kNightLightsName = "NightLights";

// Gives `car` its cameras (into vc.cameras), dashboard and effects. The
// vehicle's wheels, drivetrain, exhaust emitters (vc.exhausts), flames object
// and driver exist already. Call it once per vehicle.
//
// - Cameras: a chase camera, a low side camera ahead on the left, a driver's-eye
//   camera that sways with the vehicle's accelerations, and a mouse orbit camera;
//   all inactive, tagged "MainCamera", children of the car.
// - A "DashBoard" child with screen gauges and instruments in the cab.
// - Under every exhaust emitter object, the emitters of `exhaust_kind`; the
//   emitter object's ParticleEmission switches them all.
// - Thrown dirt and a dust cloud behind every driven tyre.
// - Fire and smoke in vc.flames, shown after an explosion.
void DressVehicleRig(Scene& scene, GameObject& car, VehicleController& vc,
                     const VehicleRigSpec& spec);

}  // namespace fp
