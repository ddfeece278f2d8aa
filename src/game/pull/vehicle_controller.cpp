/*
 * Runs the vehicle's side of a pull: gauges, driver shake, the tests that end the pull, failure
 * effects, the hitch chain and the cameras. Awake and Start collect the parts, and Update then
 * works from them each frame, leaving out the pull-only steps when there is no controller. The
 * controller's pulling_status is the shared state: the end tests set it to finished, and the chain
 * reads it in the same frame. Explosion only raises a flag and starts the effects; later frames of
 * Update time the stop and cut the smoke.
 */
#include "game/pull/vehicle_controller.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/prefs.h"
#include "game/common/blend.h"
#include "game/common/units.h"
#include "game/pull/controller.h"
#include "game/pull/sled_controller.h"
#include "game/pull/wheelie.h"
#include "game/vehicle/axis_car_controller.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include <algorithm>
#include <cmath>

namespace fp {
namespace {

constexpr float kEndTestTime = 3;   // s an end test must hold before the pull ends
constexpr float kBogFactor = 1.2f;  // the engine bogs below this many times idle speed
constexpr float kLiftedThrottle = 0.5f;
constexpr float kShutdownTime = 2;  // s at rest after an explosion before the smoke stops
constexpr float kNeedleFullMph = 35;
constexpr float kDriverShake = 0.01f;  // m either way at full shake
constexpr float kFullShakeSpeed = 10;  // m/s

void SetYaw(GameObject& part, float degrees) {
  part.transform().SetLocalEulerAngles({0, degrees, 0});
}

// The index check lets callers name a wheel the drivetrain may not have; a missing one is skipped.
void SetCamber(const Drivetrain& dt, size_t index, float degrees) {
  if (index < dt.poweredWheels.size() && dt.poweredWheels[index])
    dt.poweredWheels[index]->camber = degrees;
}

}  // namespace

void StopEmission(GameObject& emitter) {
  if (auto* emission = emitter.GetComponent<ParticleEmission>()) emission->emitting = false;
}

void VehicleController::Awake() {
  TakeParts();
}

// Only empty references are filled, so parts assigned beforehand stay, and the failure methods can
// call this again at no risk of replacing them. The axis variant is looked up first; any other
// CarController serves only when there is none.
void VehicleController::TakeParts() {
  if (!dt) dt = GetComponent<Drivetrain>();
  if (!acc) {
    CarController* axis = GetComponent<AxisCarController>();
    acc = axis ? axis : GetComponent<CarController>();
  }
  if (!sc) sc = GetComponent<VehicleSound>();
}

// The vehicle's cameras go to the front of the cycle: when the pull's start-up
// runs first, it has already appended the bleacher camera.
void VehicleController::Start() {
  if (SceneManager::GetActiveScene().name() != "Garage" && !controller) {
    if (GameObject* object = GameObject::FindWithTag("Controller"))
      controller = object->GetComponent<Controller>();
  }
  TakeParts();
  if (frame && !is_truck && !wheelie) wheelie = frame->GetComponent<Wheelie>();
  // ShakeDriver moves the driver around this point, so it has to be read before the first shake.
  if (driver) driver_orig_location = driver->transform().localPosition();

  // Cameras are gathered first and inserted in one block, which keeps their order: A and B put
  // before a listed bleacher camera give A, B, bleacher. One already in the list is not added
  // twice.
  std::vector<Ref<GameObject>> own;
  for (const Ref<GameObject>& camera : cameras) {
    if (!camera) continue;
    const bool listed =
        std::find(cameras_list.begin(), cameras_list.end(), camera) != cameras_list.end();
    if (!listed) own.push_back(camera);
  }
  cameras_list.insert(cameras_list.begin(), own.begin(), own.end());
}

// Order of work each frame: needles and driver (everywhere), then, in a pull
// only, the end tests, the shutdown after an explosion and the chain.
void VehicleController::Update() {
  const float frame_time = Time::deltaTime;
  TurnNeedles();
  ShakeDriver();
  if (!controller) return;
  EndTests(frame_time);
  ShutDownAfterExplosion(frame_time);
  AimChain(frame_time);
}

void VehicleController::TurnNeedles() {
  if (!rpm_needle || !dt) return;
  const float rpm_share = dt->maxRPM > 0 ? dt->rpm / dt->maxRPM : 0;
  SetYaw(*rpm_needle, rpm_share * needle_max_angle);
  // The absolute value makes rolling back show as speed too. At 17.5 mph, half of full scale, the
  // default 270 degrees of swing gives 135.
  if (mph_needle)
    SetYaw(*mph_needle,
           needle_max_angle * (std::abs(dt->velo) * kMphPerMetrePerSecond / kNeedleFullMph));
}

// Both draws are made every frame, so the random sequence does not depend on speed.
void VehicleController::ShakeDriver() {
  if (!driver) return;
  const float j1 = Random::Range(-kDriverShake, kDriverShake);
  const float j2 = Random::Range(-kDriverShake, kDriverShake);
  // At 5 m/s the shake is 0.5, so the driver's goal lies at most 5 mm from rest on x and z. Each
  // frame covers half the way to it, which softens the jumps between draws, and at rest the same
  // step brings the driver back to place.
  const float shake = Clamp01((dt ? dt->velo : 0) / kFullShakeSpeed);
  Transform& t = driver->transform();
  const Vector3 p = t.localPosition();
  const Vector3& rest = driver_orig_location;
  t.SetLocalPosition(
      {Lerp(p.x, rest.x + j1 * shake, 0.5f), rest.y, Lerp(p.z, rest.z + j2 * shake, 0.5f)});
}

// A frame in which the test's condition fails starts the timer again from 0.
void VehicleController::EndTests(float frame_time) {
  bool holding = false;
  switch (controller->pulling_status) {
    case Pull_Statuses::starting:
      // With an idle speed of 1000 rpm, the engine counts as bogged below 1200.
      holding = dt && dt->rpm < dt->minRPM * kBogFactor;
      break;
    case Pull_Statuses::pulling:
      holding = acc && acc->throttleInput < kLiftedThrottle;
      break;
    default:
      break;
  }
  if (!holding) {
    throttle_timer = 0;
    return;
  }
  throttle_timer += frame_time;
  // Once the status is finished, the next frame takes the default case and clears the timer, so
  // this fires once per pull unless the status is set back.
  if (throttle_timer > kEndTestTime) controller->pulling_status = Pull_Statuses::finished;
}

void VehicleController::ShutDownAfterExplosion(float frame_time) {
  if (!explosion) return;
  // Time at rest adds up and is not cleared if the vehicle moves again. Past the limit the
  // exhausts are switched off every frame, which changes nothing after the first time.
  if (dt && dt->velo < 0.1f) shutdown_timer += frame_time;
  if (shutdown_timer > kShutdownTime) DisableExhausts();
}

void VehicleController::AimChain(float frame_time) {
  if (!chain) return;
  GameObject* sled = controller->sled.get();
  SledController* sled_controller = controller->sled_controller.get();
  // The controller's own reference comes first; the component on the sled object is the fallback.
  if (!sled_controller && sled) sled_controller = sled->GetComponent<SledController>();
  GameObject* hitch = sled_controller ? sled_controller->chain_hitch.get() : nullptr;
  Transform& t = chain->transform();

  if (controller->pulling_status == Pull_Statuses::finished) {
    // The chain stays with the sled and sinks to the ground.
    if (sled && t.parent() != &sled->transform()) t.SetParent(&sled->transform());
    // Height eases towards 0 by a share of what is left, so the chain settles gradually instead of
    // dropping at once.
    const Vector3 p = t.position();
    t.SetPosition({p.x, Lerp(p.y, 0, frame_time * 1.5f), p.z});
  }
  if (hitch) t.LookAt(hitch->transform());
}

void VehicleController::SwitchCameras(bool first_cam_only) {
  const size_t n = cameras_list.size();
  if (first_cam_only) {
    // Empty entries are passed over, so the first camera that exists is the one switched on.
    bool first = true;
    for (const Ref<GameObject>& camera : cameras_list) {
      if (!camera) continue;
      camera->SetActive(first);
      first = false;
    }
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!cameras_list[i] || !cameras_list[i]->activeSelf()) continue;
    cameras_list[i]->SetActive(false);
    // The search wraps round: from the last of three entries, k = 1 gives index 0. At k = n it is
    // back at the camera just switched off, so a lone camera is turned on again and the view is
    // never left without one.
    for (size_t k = 1; k <= n; ++k) {
      if (const Ref<GameObject>& next = cameras_list[(i + k) % n]) {
        next->SetActive(true);
        break;
      }
    }
    // Without this return the outer loop would reach the camera just switched on and pass the view
    // along again.
    return;
  }
}

void VehicleController::UseTouchControls(bool use) {
  if (!acc) {
    Log::Warning("VehicleController: no driver input to switch to touch controls");
    return;
  }
  acc->touch_throttle = use;
  // An automatic clutch needs no touch control, so only the throttle is switched then.
  acc->touch_clutch = use && !auto_clutch;
}

void VehicleController::Explosion() {
  // This flag is what lets ShutDownAfterExplosion start counting; BreakWheel leaves it alone, so a
  // broken axle does not stop the smoke.
  explosion = true;
  TakeParts();
  if (sc) {
    sc->Explosion();
    sc->stopping = true;
    sc->finished = true;
  }
  if (flames) flames->SetActive(true);
}

void VehicleController::BreakWheel() {
  TakeParts();
  if (sc) {
    sc->Explosion();
    sc->stopping = true;
    sc->finished = true;
  }
  if (is_truck) {
    if (dt) SetCamber(*dt, 1, 20);
    return;
  }
  // Without this the wheelie could go on lifting the frame; with it, Wheelie lets any lift fall at
  // its faster rate.
  if (wheelie) wheelie->force_down = true;
  if (frame) {
    Transform& t = frame->transform();
    // The turn comes before the shift because the shift follows the frame's own axes: swapping the
    // two would move the frame in a different direction.
    t.Rotate(Vector3(0, 1, 0), 10, Space::self);
    t.Translate({0, -0.2f, 1.25f}, Space::self);
  }
  if (dt) {
    SetCamber(*dt, 0, -15);
    SetCamber(*dt, 1, -25);
  }
}

void VehicleController::DisableExhausts() {
  for (const Ref<GameObject>& exhaust : exhausts)
    if (exhaust) StopEmission(*exhaust);
}

void VehicleController::SetupPP(GameObject& camera) {
  const int quality = Prefs::GetInt("quality_level");
  if (quality <= 0 || camera.GetComponent<PostProcessing>()) return;
  // The component is added before the controller is checked, so a camera without a pull gets one
  // with an empty profile.
  auto* pp = camera.AddComponent<PostProcessing>();
  if (!controller) return;
  if (quality == 1) pp->profile = controller->PP_med;
  if (quality == 2) pp->profile = controller->PP_high;
}

}  // namespace fp
