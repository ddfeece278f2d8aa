#include "game/pull/controller.h"

#include "engine/core/scene.h"
#include "game/career/scene_controller.h"
#include "game/presentation/car_cameras.h"
#include "game/pull/sled_controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/drivetrain.h"

namespace fp {

void Controller::Start() {
  pulling_status = Pull_Statuses::idle;
  start_timer = 3;
  sc = FindSceneController();
  if (sc) {
    if (auto mapped = PullClassFromName(sc->competition_class)) pulling_class = *mapped;
    pulloff_round = sc->pulloff_round;
  }
  if (vehicle) {
    if (!vc) vc = vehicle->GetComponentInChildren<VehicleController>();
    if (!dt) dt = vehicle->GetComponentInChildren<Drivetrain>();
    if (vc) max_lateral_force = vc->max_lateral_force;
  }
  if (sled && !sled_controller) sled_controller = sled->GetComponent<SledController>();
}

void Controller::PullButton() {
  SetShown(pulling_interface, true);
  SetShown(track_conditions_menu, false);
  if (arena_camera) arena_camera->gameObject().SetActive(false);
  if (vc) vc->SwitchCameras(true);
}

}  // namespace fp
