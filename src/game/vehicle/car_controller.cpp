#include "game/vehicle/car_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "game/common/blend.h"
#include "game/common/units.h"
#include "game/pull/controller.h"
#include "game/vehicle/axis_car_controller.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/car_dynamics.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/mobile_car_controller.h"
#include "game/vehicle/wheel.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace fp {
namespace {

// Pedal travel per second of the clutch key and of the automatic clutch pedal.
constexpr float kClutchPedalSpeed = 0.5f;
// One notch of the mouse wheel moves the clutch pedal this share of its travel.
constexpr float kWheelStep = 0.05f;
// Longest a gear request holds the pedal down waiting for the gearbox to take it, s.
constexpr float kShiftDipTime = 0.5f;
// Steering within this of the centre brakes neither rear wheel.
constexpr float kBrakeSteerDeadZone = 0.2f;
// Below this speed, m/s, the brake pedal of an automatic gearbox selects reverse.
constexpr float kAutoReverseSpeed = 0.5f;
// While pulling, a vehicle slower than this, m/s, is held like a finished one.
constexpr float kStoppedInPullSpeed = 0.15f;

float Sign(float x) {
  return x < 0 ? -1.0f : 1.0f;
}

// Moves value towards target, rising over rise_time and falling over fall_time
// seconds per unit, never past it; a time of 0 or less gets there at once.
float Approach(float value, float target, float rise_time, float fall_time, float dt) {
  if (value < target) return rise_time > 0 ? std::min(value + dt / rise_time, target) : target;
  return fall_time > 0 ? std::max(value - dt / fall_time, target) : target;
}

// Falls over fall_time seconds per unit with no target of its own; a later clamp bounds it.
float Fall(float value, float fall_time, float dt) {
  return fall_time > 0 ? value - dt / fall_time : std::min(value, 0.0f);
}

// Steering speed, units per second, for a time per unit that grows with speed.
float SteerRate(float time, float velo_time, float velo) {
  const float t = time + velo_time * velo;
  return t > 0 ? 1.0f / t : std::numeric_limits<float>::infinity();
}

}  // namespace

void CarController::Start() {
  if (GameObject* object = GameObject::FindWithTag("Controller"))
    controller = object->GetComponent<Controller>();
  body = GetComponent<Rigidbody>();
  drivetrain = GetComponent<Drivetrain>();
  cardynamics = GetComponent<CarDynamics>();
  axles = GetComponent<Axles>();
  myTransform = &transform();
  allWheels.clear();
  if (axles) allWheels = axles->allWheels;
}

void CarController::GetInput(float&, float&, float&, float&, float&, bool&, int& targetGear) {
  if (drivetrain) targetGear = drivetrain->gear;
}

float CarController::ClutchKeyValue() const {
  return Input::GetAxisRaw("Clutch");
}

CarController::ClutchKeys CarController::ReadClutchKeys() const {
  return {ClutchKeyValue() > 0.5f, Input::GetAxisRaw("ClutchLower") > 0.5f,
          Input::GetButton("ClutchDip"), Input::GetAxisRaw("ClutchWheel")};
}

float CarController::GearRatio() const {
  return drivetrain ? drivetrain->GearRatio(drivetrain->gear) : 0;
}

// Order of work, once a frame: raw input from the variant; a gear request with the pedal up
// starts a dip; the clutch pedal (slider, clutch keys, wheel, trigger or automatic clutch,
// then the dip) and the slider written back; touch throttle and tilt steering, or the
// desktop throttle slider; the pull gate or the per-side brakes; the driver's gear request;
// automatic reverse; the pedal flags.
void CarController::FrameStep(float frame_time) {
  // A stopped clock is a paused game: the driver's keys wait with it.
  if (!drivetrain || Time::timeScale == 0) return;
  int targetGear = 0;
  GetInput(throttleInput, brakeInput, steerInput, handbrakeInput, clutchInput, startEngineInput,
           targetGear);
  DipForShift(targetGear, frame_time);
  ClutchPedal(frame_time);
  DesktopThrottle();
  if (touch_throttle) {
    if (controller && controller->throttle_slider)
      throttleInput = controller->throttle_slider->value();
    const float tilt = Input::acceleration().x;
    if (steerInput == 0 && (tilt > 0.1f || tilt < -0.1f))
      steerInput = std::clamp(2 * tilt, -1.0f, 1.0f);
  }
  PullGate();
  GearRequests(targetGear);
  brakeKey = brakeInput > 0;
  accelKey = throttleInput > 0;
}

void CarController::ClutchPedal(float frame_time) {
  UISlider* slider = controller ? controller->clutch_slider.get() : nullptr;
  if (touch_clutch) {
    if (slider) clutchInput = 1 - slider->value();
  } else if (!drivetrain->autoClutch && clutch_key_mode == ClutchKeyMode::proportional) {
    ProportionalPedal(frame_time, slider);
  } else if (!drivetrain->autoClutch) {
    if (ClutchKeyValue() > 0.5f) {
      key_clutch_pos = MoveTowards(key_clutch_pos, 1, kClutchPedalSpeed * frame_time);
      clutchInput = std::max(1 - key_clutch_pos, 0.0f);
    } else {
      key_clutch_pos = 0.01f;
      clutchInput = std::clamp(1 - clutchInput, 0.0f, 1.0f);
    }
  } else if (drivetrain->engaging) {
    auto_clutch_pos = MoveTowards(auto_clutch_pos, 1, kClutchPedalSpeed * frame_time);
    clutchInput = 1 - auto_clutch_pos;
  } else {
    clutchInput = 0;
  }
  if (dip_timer > 0) clutchInput = 1;
  if (slider) {
    slider->SetValue(1 - clutchInput);
    slider_written_ = slider->value();
  }
}

// The keys, the wheel and a dragged slider move one pedal position that stays where they
// leave it; an analog trigger raises the pedal as far as it is squeezed, and the dip key
// holds it on the floor without forgetting where it was.
void CarController::ProportionalPedal(float frame_time, const UISlider* slider) {
  const float trigger = Clamp01(clutchInput);  // how far GetInput's analog pedal is up
  const ClutchKeys keys = ReadClutchKeys();
  const float step = kClutchPedalSpeed * frame_time;
  if (keys.raise) key_clutch_pos += step;
  if (keys.lower) key_clutch_pos -= step;
  key_clutch_pos += kWheelStep * keys.wheel;
  // The slider moved since this component set it: the mouse is dragging it.
  if (desktop_sliders && slider && slider_written_ >= 0 &&
      std::abs(slider->value() - slider_written_) > 1e-4f)
    key_clutch_pos = slider->value();
  key_clutch_pos = Clamp01(key_clutch_pos);
  clutchInput = keys.dip ? 1.0f : 1 - std::max(key_clutch_pos, trigger);
}

// A dragged throttle slider holds the throttle open where the mouse left it; the keys and
// the trigger open it further.
void CarController::DesktopThrottle() {
  if (!desktop_sliders || touch_throttle || !controller) return;
  const UISlider* slider = controller->throttle_slider.get();
  if (slider && slider->gameObject().activeInHierarchy())
    throttleInput = std::max(throttleInput, slider->value());
}

// The gearbox of a manual clutch only takes a gear with the pedal on the floor. A request
// made with the pedal up holds the pedal down until the gearbox takes it, then gives the
// pedal back where the driver left it.
void CarController::DipForShift(int& targetGear, float frame_time) {
  Drivetrain& d = *drivetrain;
  if (d.autoClutch) {
    dip_gear = -1;
    dip_timer = 0;
    return;
  }
  const bool request = targetGear != d.gear && !d.changingGear;
  const bool pedal_down = d.clutch && d.clutch->GetClutchPosition() == 0;
  if (request && !pedal_down && dip_gear < 0) {
    dip_gear = targetGear;
    dip_timer = kShiftDipTime;
  }
  if (dip_gear < 0) return;
  dip_timer -= frame_time;
  if (d.gear == dip_gear || d.changingGear || dip_timer <= 0) {
    // Taken, or given up on: the pedal goes back where the driver left it.
    dip_gear = -1;
    dip_timer = 0;
    return;
  }
  targetGear = dip_gear;
}

// Once a pull is over, or while a pull stands still, the vehicle is held with the
// clutch down and the brakes on, whatever the player does.
void CarController::PullGate() {
  brake_left = brake_right = 0;
  const Pull_Statuses status = controller ? controller->pulling_status : Pull_Statuses::idle;
  if (status == Pull_Statuses::finished ||
      (status == Pull_Statuses::pulling && drivetrain->velo < kStoppedInPullSpeed)) {
    throttleInput = 0;
    clutchInput = 1;
    steerInput = 0;
    brakeInput = 1;
    // After the end the parking brake goes on too: a freed wheel still spinning would
    // otherwise carry the vehicle and the sled on.
    if (status == Pull_Statuses::finished) handbrakeInput = 1;
    return;
  }
  if (steerInput < -kBrakeSteerDeadZone) {
    brake_left = steerInput;
  } else if (steerInput > kBrakeSteerDeadZone) {
    brake_right = steerInput;
  }
}

void CarController::GearRequests(int targetGear) {
  Drivetrain& d = *drivetrain;
  if (!d.changingGear && targetGear != d.gear) d.Shift(targetGear);
  if (!(d.automatic && d.autoReverse)) {
    reverse = false;
    return;
  }
  // Both pedals at a standstill: the throttle wins, but the reverse request came first.
  if (brakeInput > 0 && velo <= kAutoReverseSpeed) {
    reverse = true;
    if (d.gear != d.firstReverse) d.Shift(d.firstReverse);
  }
  if (throttleInput > 0 && velo <= kAutoReverseSpeed) {
    reverse = false;
    if (d.gear != d.first) d.Shift(d.first);
  }
  if (reverse) std::swap(brakeInput, throttleInput);
}

// Order of work, every physics step:
//  1. reset the throttle limit; read speed and ground contact
//  2. counter-steering from the rear wheels' slide
//  3. smoothing of steering, throttle and brake
//  4. steering assistance
//  5. traction control, stability control, anti-lock brakes
//  6. throttle limit: rev limiter, idle throttle, aids
//  7. clamps and the steering change of this step
//  8. brakes, handbrake and steering to every wheel
//  9. throttle, clutch, starter and the per-side brakes to the drivetrain and rear wheels
void CarController::PhysicsStep(float dt) {
  if (!drivetrain || !cardynamics) return;
  maxThrottle = 1;
  oldSteering = steering;
  velo = cardynamics->velo;
  veloKmh = MetresPerSecondToKmh(velo);
  const bool on_ground = drivetrain->OnGround();
  CounterSteering();
  Smoothing(dt);
  SteerAssistance(dt);
  TractionControl(on_ground);
  StabilityControl(on_ground);
  AntiLockBrakes(on_ground);
  ThrottleLimit();
  brake = Clamp01(brake);
  steering = std::clamp(steering, -1.0f, 1.0f);
  deltaSteering = steering - oldSteering;
  HandOver();
}

void CarController::CounterSteering() {
  float slide = 0;
  if (axles) {
    const Axle& rear = axles->rearAxle;
    int n = 0;
    for (const Wheel* w : {rear.leftWheel, rear.rightWheel}) {
      if (!w) continue;
      slide += w->lateralSlipVelo;
      ++n;
    }
    if (n > 0) slide /= static_cast<float>(n);
  }
  if (std::fabs(slide) < 0.1f) slide = 0;
  counterSteering = slide != 0 && steering != 0 && Sign(slide) == Sign(steering);
}

void CarController::Smoothing(float dt) {
  const bool shifting_automatic = drivetrain->automatic && drivetrain->changingGear;
  if (!smoothInput) {
    brake = brakeInput;
    throttle = shifting_automatic ? 0 : throttleInput;
    steering = steerInput;
    return;
  }

  if (steering != steerInput) {
    const bool towards_right = steering < steerInput;
    // Back to the centre uses the release times.
    const bool centring = steerInput == 0 && (towards_right ? steering < 0 : steering > 0);
    float rate = centring ? SteerRate(steerReleaseTime, veloSteerReleaseTime, velo)
                          : SteerRate(steerTime, veloSteerTime, velo);
    if (counterSteering)
      rate *= std::fabs(std::fabs(steering) - std::fabs(steerInput)) * steerCorrectionFactor + 1;
    steering = towards_right ? std::min(steering + rate * dt, steerInput)
                             : std::max(steering - rate * dt, steerInput);
  }

  if (throttleInput > 0 && !shifting_automatic) {
    throttle = Approach(throttle, throttleInput, throttleTime, throttleReleaseTime, dt);
  } else {
    throttle = Fall(throttle, throttleReleaseTime, dt);
  }

  if (brakeInput <= 0) {
    brake = Fall(brake, brakesReleaseTime, dt);
  } else {
    brake = Approach(brake, brakeInput, brakesTime, brakesReleaseTime, dt);
  }
}

// Limits steering to what the tyres can hold at speed, phased in over a second.
void CarController::SteerAssistance(float dt) {
  if (!steerAssistance || GearRatio() <= 0 || veloKmh <= SteerAssistanceMinVelocity ||
      (counterSteering && steerInput != 0) || allWheels.empty()) {
    steerTimer = 0;
    maxSteer = 1;
    return;
  }
  float slip = 0;
  for (const Wheel* w : allWheels) slip += w->lateralSlip;
  slip /= static_cast<float>(allWheels.size());
  maxSteer = std::clamp(1 - std::fabs(slip), -1.0f, 1.0f);
  if (steerTimer <= 1) {
    steerTimer += dt;
    maxSteer = (1 - steerTimer) + steerTimer * maxSteer;
  }
  oldSteering = steering;
  if (maxSteer > 0) {
    steering = std::clamp(steering, -maxSteer, maxSteer);
  } else {
    steering = 0.5f * Sign(slip) * maxSteer;
  }
  steeringVelo = steering - oldSteering;
  steering += dt * steeringVelo * cardynamics->fixedTimeStepScalar * -40;
}

void CarController::TractionControl(bool on_ground) {
  TCSTriggered = false;
  const Drivetrain& d = *drivetrain;
  const float clutch_position = d.clutch ? d.clutch->GetClutchPosition() : 0;
  if (!TCS || GearRatio() <= 0 || clutch_position < 0.9f || !on_ground ||
      throttle <= d.idlethrottle || veloKmh <= TCSMinVelocity)
    return;
  float slip = 0;
  for (const Wheel* w : d.poweredWheels)
    slip = std::max(slip, std::max(w->longitudinalSlip, 1.5f * std::fabs(w->lateralSlip)));
  const float v = externalTCSThreshold + slip * (1 - TCSAllowedSlip);
  if (v >= 1) {
    maxThrottle = std::clamp(2 - v, 0.0f, 1.0f);
    if (maxThrottle <= 0.9f) TCSTriggered = true;
  } else {
    maxThrottle = 1;
  }
}

// Brakes the front wheel on the inside of a skid and cuts the throttle.
void CarController::StabilityControl(bool on_ground) {
  ESPTriggered = false;
  if (!ESP || GearRatio() <= 0 || !on_ground || veloKmh <= ESPMinVelocity || !body || !axles)
    return;
  if (velo <= 1) return;
  const Vector3 up = myTransform->up();
  Vector3 travel = body->velocity();
  travel -= up * glm::dot(travel, up);
  const float length = glm::length(travel);
  if (length <= 0) return;
  travel /= length;
  const float a =
      std::asin(std::clamp(glm::dot(up, glm::cross(myTransform->forward(), travel)), -1.0f, 1.0f));
  if (a > -0.1f && a < 0.1f) return;
  Wheel* w = a < 0 ? axles->frontAxle.leftWheel : axles->frontAxle.rightWheel;
  if (w) w->brake = Clamp01(w->brake + std::fabs(a) * ESPStrength);
  maxThrottle = std::max(maxThrottle - ESPStrength * std::fabs(a), drivetrain->idlethrottle);
  ESPTriggered = true;
}

// Frees each wheel that is locking under braking.
void CarController::AntiLockBrakes(bool on_ground) {
  ABSTriggered = false;
  if (!ABS || brake <= 0 || veloKmh <= ABSMinVelocity || !on_ground) return;
  for (Wheel* w : allWheels) {
    const bool locking = w->longitudinalSlip * (1 - ABSAllowedSlip) <= -1;
    w->brake = locking ? 0 : brake;
    ABSTriggered = locking;
  }
}

void CarController::ThrottleLimit() {
  const Drivetrain& d = *drivetrain;
  const float limit = GearRatio() > 0 ? maxThrottle : maxThrottleInReverse;
  // The idle throttle wins over an aid's limit below it, so the engine never starves. The
  // governor meters the fuel inside the engine and leaves the pedal as the driver holds it.
  throttle = std::max(std::min(throttle, limit), d.idlethrottle);
}

void CarController::HandOver() {
  const bool abs_holds = ABS && veloKmh > ABSMinVelocity && brakeInput > 0;
  for (Wheel* w : allWheels) {
    if (!abs_holds) w->brake = brake;
    w->handbrake = handbrakeInput;
    w->steering = steering;
    w->deltaSteering = deltaSteering;
  }
  Drivetrain& d = *drivetrain;
  d.throttle = throttle;
  if ((clutchInput != 0 || !d.autoClutch) && d.clutch) d.clutch->SetClutchPosition(1 - clutchInput);
  d.startEngine = startEngineInput;
  if (axles) {
    if (Wheel* left = axles->rearAxle.leftWheel) left->brake_left = brake_left;
    if (Wheel* right = axles->rearAxle.rightWheel) right->brake_right = brake_right;
  }
}

namespace {

template <typename Chosen, typename Other>
CarController* Activate(GameObject& vehicle) {
  auto* chosen = vehicle.GetComponent<Chosen>();
  if (!chosen) chosen = vehicle.AddComponent<Chosen>();
  chosen->SetEnabled(true);
  if (auto* other = vehicle.GetComponent<Other>()) other->SetEnabled(false);
  if (auto* d = vehicle.GetComponent<Drivetrain>()) d->carController = chosen;
  return chosen;
}

}  // namespace

CarController* SelectInputVariant(GameObject& vehicle, std::string_view kind) {
  if (kind == "axis") return Activate<AxisCarController, MobileCarController>(vehicle);
  if (kind == "mobile") return Activate<MobileCarController, AxisCarController>(vehicle);
  CarController* variants[] = {vehicle.GetComponent<AxisCarController>(),
                               vehicle.GetComponent<MobileCarController>()};
  if (kind == "external") {
    if (auto* d = vehicle.GetComponent<Drivetrain>()) d->throttle = 0;
    for (CarController* c : variants) {
      if (!c) continue;
      c->throttle = 0;
      c->SetEnabled(false);
    }
    return nullptr;
  }
  if (kind == "mouse")
    Log::Warning("no mouse driver input in this game; the input stays as it was");
  for (CarController* c : variants)
    if (c && c->enabled()) return c;
  return nullptr;
}

}  // namespace fp
