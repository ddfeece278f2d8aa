#include "game/vehicle/car_dynamics.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include <algorithm>
#include <cmath>

namespace fp {

int FindSurfaceEntry(const std::vector<MyPhysicMaterial>& entries, const PhysicMaterial* ground) {
  if (entries.empty()) return -1;
  if (!ground) return 0;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].physicMaterial && entries[i].physicMaterial->name == ground->name)
      return static_cast<int>(i);
  return 0;
}

void UpdateWeightTransfer(WeightTransfer& w, float normalForceF, float normalForceR, float weight,
                          float zlocalPosition) {
  w.frontnforce = -0.25f * weight * (1 + zlocalPosition);
  w.backnforce = -0.25f * weight * (1 - zlocalPosition);
  if (normalForceR != 0) w.factor1 = normalForceF / normalForceR;
  if (w.backnforce != 0) w.factor2 = w.frontnforce / w.backnforce;
  w.factor3 = w.factor2 + (1 - w.factor2) * 0.25f;
  w.deltaFactor = std::fabs(w.factor3 - w.factor1);
  w.factor = std::clamp(w.factor3 - w.deltaFactor, 0.25f, 1.0f);
}

namespace {

// Position of `marker` in the body's axes, m: its local position when it hangs
// straight under the body (exact, so an unmoved marker never resets the body's
// mass properties), else worked out from world positions.
Vector3 BodyLocal(const Rigidbody& body, const Transform& marker) {
  if (marker.parent() == &body.transform()) return marker.localPosition();
  return glm::inverse(body.rotation()) * (marker.position() - body.position());
}

float MeanNormalForce(const Axle& axle) {
  float sum = 0;
  int count = 0;
  for (const Wheel* w : {axle.leftWheel, axle.rightWheel}) {
    if (!w) continue;
    sum += w->normalForce;
    ++count;
  }
  return count > 0 ? sum / static_cast<float>(count) : 0;
}

}  // namespace

// ------------------------------------------------------------------ set-up ----

void CarDynamics::Awake() {
  body = GetComponent<Rigidbody>();
  if (body) originalCenterOfMass = body->centerOfMass();
  drivetrain = GetComponent<Drivetrain>();
  axles = GetComponent<Axles>();
  SetController(controller);
  UpdateTimeStepScalars();
}

void CarDynamics::Start() {
  if (Axles* a = axles.get()) {
    a->frontAxle.oldCamber = a->frontAxle.camber;
    a->rearAxle.oldCamber = a->rearAxle.camber;
    for (Axle& axle : a->otherAxles) axle.oldCamber = axle.camber;
  }
  SetCenterOfMass();
  SetWheelsParams();
  SetBrakes();
}

void CarDynamics::SetController(std::string_view strcontroller) {
  const bool known = strcontroller == "axis" || strcontroller == "mobile" ||
                     strcontroller == "mouse" || strcontroller == "external";
  if (!known) return;
  carController = SelectInputVariant(gameObject(), strcontroller);
}

void CarDynamics::SetCenterOfMass() {
  Rigidbody* rb = body.get();
  if (!rb) return;
  // The colliders' own centre, as the physics derives it.
  Physics::SyncTransforms();
  originalCenterOfMass = rb->centerOfMass();
  if (!centerOfMass) {
    GameObject* cog = CreateGameObject("COG", &transform());
    cog->transform().SetPosition(rb->position() + rb->rotation() * originalCenterOfMass);
    centerOfMass = cog;
  }
  const Vector3 local = BodyLocal(*rb, centerOfMass->transform());
  rb->SetCenterOfMass(local);
  deltaCenterOfMass = originalCenterOfMass - local;
  xlocalPosition = local.x;
  ylocalPosition = local.y;
  zlocalPosition = local.z;
}

void CarDynamics::SetWheelsParams() {
  Axles* a = axles.get();
  if (!a) return;
  const int axle_count = a->AxleCount();
  ApplyAxleToWheels(a->frontAxle, a->frontAxle.WheelCount(), axle_count);
  ApplyAxleToWheels(a->rearAxle, a->rearAxle.WheelCount(), axle_count);
  for (const Axle& axle : a->otherAxles) ApplyAxleToWheels(axle, axle.WheelCount(), axle_count);
}

void CarDynamics::ApplyAxleToWheels(const Axle& axle, int wheels_on_axle, int axle_count) {
  for (Wheel* w : {axle.leftWheel, axle.rightWheel}) {
    if (!w) continue;
    w->forwardGripFactor = axle.forwardGripFactor;
    w->sidewaysGripFactor = axle.sidewaysGripFactor;
    w->suspensionTravel = axle.suspensionTravel;
    w->suspensionRate = axle.suspensionRate;
    w->bumpRate = axle.bumpRate;
    w->reboundRate = axle.reboundRate;
    w->fastBumpFactor = axle.fastBumpFactor;
    w->fastReboundFactor = axle.fastReboundFactor;
    w->pressure = axle.tiresPressure;
    w->optimalPressure = axle.optimalTiresPressure;
    w->SetTireStiffness();
    w->maxSteeringAngle = axle.maxSteeringAngle;
    w->caster = axle.caster;
    // Both wheels take the axle's camber as it is; the model mirrors it on the right.
    w->camber = axle.camber;
    w->axleWheelsNumber = wheels_on_axle;
    w->axlesNumber = axle_count;
  }
}

// The front wheels get frontRearBrakeBalance of the brake torque, the others the
// rest; at a balance of 0.5 every wheel brakes with its axle's own torque.
void CarDynamics::SetBrakes() {
  Axles* a = axles.get();
  if (!a) return;
  auto apply = [](const Axle& axle, float share) {
    for (Wheel* w : {axle.leftWheel, axle.rightWheel}) {
      if (!w) continue;
      w->brakeFrictionTorque = axle.brakeFrictionTorque * 2 * share;
      w->handbrakeFrictionTorque = axle.handbrakeFrictionTorque;
    }
  };
  const float front = std::clamp(frontRearBrakeBalance, 0.0f, 1.0f);
  apply(a->frontAxle, front);
  apply(a->rearAxle, 1 - front);
  for (const Axle& axle : a->otherAxles) apply(axle, 1 - front);
}

void CarDynamics::UpdateTimeStepScalars() {
  const float dt = Time::fixedDeltaTime;
  fixedTimeStepScalar = dt > 0 ? 0.02f / dt : 1;
  invFixedTimeStepScalar = 1 / fixedTimeStepScalar;
}

// ------------------------------------------------------------ physics step ----

// Order of work of one physics step:
//   1. the body's centre of mass follows the marker
//   2. step-length scalars
//   3. forward speed
//   4. anti-roll bars of every axle with two wheels, from last step's compressions
//   5. mean axle loads and the front share of the load
//   6-8. design axle loads and the rear slip factor
void CarDynamics::FixedUpdate() {
  Rigidbody* rb = body.get();
  if (!rb) return;
  if (centerOfMass) {
    const Vector3 local = BodyLocal(*rb, centerOfMass->transform());
    if (glm::length(local - rb->centerOfMass()) > 1e-5f) rb->SetCenterOfMass(local);
  }
  UpdateTimeStepScalars();
  DampYaw(*rb, Time::fixedDeltaTime);
  velo = std::fabs(glm::dot(rb->velocity(), transform().forward()));

  Axles* a = axles.get();
  if (!a) return;
  WheelieBar(*rb, *a);
  ApplyAntiRollBar(a->frontAxle);
  ApplyAntiRollBar(a->rearAxle);
  for (const Axle& axle : a->otherAxles) ApplyAntiRollBar(axle);

  normalForceF = MeanNormalForce(a->frontAxle);
  normalForceR = MeanNormalForce(a->rearAxle);
  const float sum = normalForceF + normalForceR;
  if (sum != 0) frontRearWeightRepartition = std::round(normalForceF / sum * 100) / 100;

  WeightTransfer w{frontnforce, backnforce, factor1, factor2, factor3, deltaFactor, factor};
  UpdateWeightTransfer(w, normalForceF, normalForceR, rb->mass() * Physics::gravity().y,
                       zlocalPosition);
  frontnforce = w.frontnforce;
  backnforce = w.backnforce;
  factor1 = w.factor1;
  factor2 = w.factor2;
  factor3 = w.factor3;
  deltaFactor = w.deltaFactor;
  factor = w.factor;
}

// Decays the yaw rate exactly over the step (as the body's own drag does on every axis).
void CarDynamics::DampYaw(Rigidbody& rb, float dt) const {
  if (!(yawDrag > 0) || !(dt > 0)) return;
  const Vector3 up = transform().up();
  const Vector3 w = rb.angularVelocity();
  const float yaw_rate = glm::dot(w, up);
  if (yaw_rate == 0) return;
  rb.SetAngularVelocity(w - up * (yaw_rate * (1 - std::exp(-yawDrag * dt))));
}

// The skid is a point fixed to the body; where it meets the ground it is held up by a
// critically damped spring on the body's mass, soft enough for the game's step.
void CarDynamics::WheelieBar(Rigidbody& rb, const Axles& a) {
  wheelieBarForce = 0;
  const Wheel* left = a.rearAxle.leftWheel;
  const Wheel* right = a.rearAxle.rightWheel;
  if (!left || !right || !(wheelieBarLength > 0)) return;
  if (!left->onGroundDown || !right->onGroundDown) return;
  // The skid meets the ground when the body has turned nose up by the bar's angle about
  // the rear tyres' contact; it sits that far behind them.
  const Vector3 forward = transform().forward();
  const float pitch = std::asin(std::clamp(forward.y, -1.0f, 1.0f));
  const float reach = std::max(left->radius, right->radius) + wheelieBarLength;
  const float depth = reach * (std::sin(pitch) - std::sin(wheelieBarAngle * 0.0174533f));
  if (depth <= 0) return;
  Vector3 back(-forward.x, 0, -forward.z);
  if (glm::dot(back, back) < 1e-6f) return;
  back = glm::normalize(back);
  const Vector3 skid = 0.5f * (left->hitPoint + right->hitPoint) + back * reach;
  constexpr float kOmega = 10;  // rad/s
  const float m = rb.mass();
  const float rising = rb.GetPointVelocity(skid).y;
  wheelieBarForce = std::max(m * kOmega * kOmega * depth - 2 * m * kOmega * rising, 0.0f);
  rb.AddForceAtPosition(Vector3(0, wheelieBarForce, 0), skid);
}

void CarDynamics::ApplyAntiRollBar(const Axle& axle) {
  if (!axle.leftWheel || !axle.rightWheel) return;
  antiRollBarForce =
      (axle.leftWheel->compression - axle.rightWheel->compression) * axle.antiRollBarRate;
  axle.leftWheel->antiRollBarForce = antiRollBarForce;
  axle.rightWheel->antiRollBarForce = -antiRollBarForce;
}

float CarDynamics::GetCentrifugalAccel() const {
  const Rigidbody* rb = body.get();
  if (!rb) return 0;
  const float forward_speed = glm::dot(rb->velocity(), transform().forward());
  const float yaw_rate = glm::dot(rb->angularVelocity(), transform().up());
  // Turning right (positive yaw) the body is pulled right; it feels pushed left.
  return -forward_speed * yaw_rate;
}

}  // namespace fp
