#include "game/pull/vehicle_controller.h"

#include "game/vehicle/car_controller.h"

namespace fp {

void VehicleController::Awake() {
  if (!acc) acc = GetComponent<CarController>();
}

void VehicleController::Explosion() { exploded = true; }

void VehicleController::BreakWheel() { wheel_broken = true; }

void VehicleController::SwitchCameras(bool first) { active_camera = first ? 0 : active_camera + 1; }

}  // namespace fp
