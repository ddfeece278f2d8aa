#include "game/pull/controller.h"

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "game/career/scene_controller.h"
#include "game/common/format.h"
#include "game/common/units.h"
#include "game/presentation/car_cameras.h"
#include "game/pull/sled_controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"

#include <cmath>

namespace fp {
namespace {

constexpr float kLaneCheckHeight = 1.0f;   // m above the lane
constexpr float kLaneCheckLength = 90.0f;  // m from the start line

}  // namespace

bool LaneEdgeCrossed() {
  // The mask is the complement of the layer's number, not of its bit, so the
  // vehicle's own layer stays in it and its body is what the rays find.
  const uint32_t mask = ~static_cast<uint32_t>(Layers::NameToLayer("VehicleLayer"));
  RaycastHit hit;
  return Physics::Raycast({kLaneEdgeX, kLaneCheckHeight, 0}, {0, 0, 1}, kLaneCheckLength, hit,
                          mask) ||
         Physics::Raycast({-kLaneEdgeX, kLaneCheckHeight, 0}, {0, 0, 1}, kLaneCheckLength, hit,
                          mask);
}

void SetShown(const Ref<GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

Controller* FindController() {
  static std::string logged_for;
  if (GameObject* object = GameObject::FindWithTag("Controller"))
    if (auto* controller = object->GetComponent<Controller>()) return controller;
  const std::string& scene = SceneManager::GetActiveScene().name();
  if (logged_for != scene) {
    Log::Error("no object tagged Controller in scene '" + scene + "'");
    logged_for = scene;
  }
  return nullptr;
}

float Controller::SledZ() const {
  return sled ? sled->transform().position().z : 0.0f;
}

float Controller::SpeedMph() const {
  return std::abs(dt->velo) * kMphPerMetrePerSecond;
}

// Without a driver-input component the pedal counts as on the floor.
float Controller::ClutchInput() const {
  if (vc && vc->acc) return vc->acc->clutchInput;
  return 1.0f;
}

void Controller::ShowMessage(const std::string& text) {
  if (!message_label) return;
  message_label->gameObject().SetActive(true);
  message_label->text = text;
}

void Controller::FreezeVehicleX() {
  if (!vehicle) return;
  if (auto* body = vehicle->GetComponent<Rigidbody>()) body->SetFreezePositionX(true);
}

// Order of work each frame: distance label, engine readouts, arena camera, then
// the branch of the current state (a state entered here runs its branch in the
// same frame), then the lane checks, whose verdict is acted on next frame.
void Controller::Update() {
  const float frame_time = Time::deltaTime;

  ft_label_timer += frame_time;
  if (ft_label_timer > 0.1f) {
    ft_label_timer = 0;
    if (feet_label) {
      // The label's own text, with its storage kept, so that a frame allocates nothing.
      feet_label->text.clear();
      feet_label->text.reserve(16);
      AppendFixed(feet_label->text, MetresToFeet(SledZ()), 1);
      feet_label->text += " FT";
    }
  }
  RefreshReadouts();
  if (arena_camera) arena_camera->yawAngle += 5 * frame_time;

  if (!vehicle || !dt) {
    if (!missing_vehicle_logged_) Log::Error("the pull has no vehicle with a drivetrain");
    missing_vehicle_logged_ = true;
    return;
  }

  if (pulling_status == Pull_Statuses::idle) IdleStep(frame_time);
  if (pulling_status == Pull_Statuses::starting) StartingStep();
  if (pulling_status == Pull_Statuses::pulling) PullingStep(frame_time);
  if (pulling_status == Pull_Statuses::finished) FinishedStep(frame_time);
  // What the vehicle and the sled make of their speed after the end is not the pull's.
  if (pulling_status == Pull_Statuses::finished && finish_distance < 0)
    finish_distance = MetresToFeet(SledZ());
  if (pulling_status == Pull_Statuses::starting || pulling_status == Pull_Statuses::pulling)
    LaneChecks();
  NoProgressCheck(frame_time);
}

// Before the pull starts (the driving screen up) and while it runs, wheels that spin for
// ten seconds without a foot of the sled's progress finish the pull as any other end.
void Controller::NoProgressCheck(float frame_time) {
  const bool driving = pulling_status != Pull_Statuses::finished && pulling_interface &&
                       pulling_interface->activeInHierarchy();
  if (!driving) {
    progress_watch.Reset();
    return;
  }
  if (!progress_watch.Step(SledZ(), WheelsSpinning(*dt), frame_time)) return;
  Log::Info("No forward progress");
  ShowMessage("No Forward Progress");
  pulling_status = Pull_Statuses::finished;
  finish_timer = 0;
}

void Controller::RefreshReadouts() {
  if (!stats || !dt) return;
  // Written into the label's own text, whose storage stays: no allocation per frame.
  std::string& text = stats->text;
  text.reserve(48);  // four readouts of up to five digits
  text.assign("RPM: ");
  AppendFixed(text, dt->rpm, 0);
  text += "\nMPH: ";
  AppendFixed(text, std::abs(dt->velo * kMphPerMetrePerSecond), 0);
  text += "\nTMP: ";
  AppendFixed(text, dt->engine_temp, 0);
  text += "\nPSI: ";
  AppendFixed(text, dt->turbo_psi, 0);
}

void Controller::IdleStep(float frame_time) {
  Transform& t = vehicle->transform();
  start_timer -= frame_time;
  if (start_timer > 0) {
    const Vector3 p = t.position();
    t.SetPosition({0, p.y, 0});
  }
  const Vector3 p = t.position();
  t.SetPosition({0, p.y, p.z});

  const float clutch = ClutchInput();
  const float sled_z = SledZ();
  const bool traction = dt->throttle > 0.3f || (dt->has_turbo && clutch < 0.7f) ||
                        (dt->has_turbo && clutch < 0.95f && sled_z > 2.0f);
  const bool moving = SpeedMph() > 0.2f;
  if (traction && moving && sled_z > 0.5f) pulling_status = Pull_Statuses::starting;
}

void Controller::StartingStep() {
  if (SpeedMph() > 3) {
    pulling_status = Pull_Statuses::pulling;
  } else if (dt->has_turbo && ClutchInput() < 0.65f && dt->throttle < 0.5f) {
    ShowMessage("You Killed The Engine!\nNot Enough Throttle!");
    pulling_status = Pull_Statuses::finished;
  }
}

void Controller::PullingStep(float frame_time) {
  const float speed = std::abs(dt->velo);  // m/s
  if (num1 != 0 && speed > 3) {
    num2 = num1 * Random::Range(0.0f, max_lateral_force);
  } else {
    num2 = 0;
  }

  // The stop and boost tests add to one timer and never reset it while their
  // condition is false, so three stops of 0.4 s end the pull.
  if (speed < 0.5f) {
    finish_timer += frame_time;
    if (finish_timer > 1) {
      pulling_status = Pull_Statuses::finished;
      finish_timer = 0;
    }
  }

  if (!vc || !vc->auto_clutch) {
    if (dt->has_turbo && dt->turbo_psi < 10) {
      SetShown(boost_message1, true);
      SetShown(boost_message2, true);
      if (speed < 3) {
        finish_timer += frame_time;
        if (finish_timer > 5) {
          pulling_status = Pull_Statuses::finished;
          finish_timer = 0;
          ShowMessage("No Boost Built\n\nSlowly Raise Clutch Pedal to Build Boost!");
        }
      }
    } else {
      SetShown(boost_message1, false);
      SetShown(boost_message2, false);
    }
  }
}

void Controller::FinishedStep(float frame_time) {
  num2 = 0;
  if (use_touch_controls) {
    if (clutch_slider) clutch_slider->gameObject().SetActive(false);
    if (throttle_slider) throttle_slider->gameObject().SetActive(false);
  }
  if (!oob && !explosion && !broken) FreezeVehicleX();
  finish_timer += frame_time;
  if (finish_timer > 2) {
    // Far below zero, so the results are never produced a second time.
    finish_timer = -100000;
    PullingResults();
  }
}

void Controller::LaneChecks() {
  if (LaneEdgeCrossed()) {
    Log::Info("OOB!");
    ShowMessage("OUT OF BOUNDS");
    oob = true;
    pulling_status = Pull_Statuses::finished;
    FreezeVehicleX();
  }

  const float vehicle_z = vehicle->transform().position().z;
  if (cause_explosion && std::abs(break_distance - vehicle_z) <= 1) {
    Log::Info("Explosion");
    ShowMessage("ENGINE EXPLOSION");
    cause_explosion = false;
    explosion = true;
    pulling_status = Pull_Statuses::finished;
    FreezeVehicleX();
    if (vc) vc->Explosion();
  }
  if (cause_break_wheel && std::abs(break_distance - vehicle_z) <= 1) {
    if (vc) vc->BreakWheel();
    Log::Info("Wheel Broken");
    ShowMessage("BROKEN AXLE");
    cause_break_wheel = false;
    broken = true;
    pulling_status = Pull_Statuses::finished;
    FreezeVehicleX();
  }
}

void Controller::SwitchCameras() {
  if (vc) vc->SwitchCameras(false);
}

void Controller::PulloffButton() {
  SceneManager::ReloadScene();
}

void Controller::PullAgainButton() {
  SceneManager::ReloadScene();
}

void Controller::GarageButton() {
  if (sc) sc->pulloff_round = false;
  SceneManager::LoadScene("Garage");
}

}  // namespace fp
