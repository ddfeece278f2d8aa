#include "game/vehicle/wheel.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/common/blend.h"
#include "game/pull/controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/car_dynamics.h"
#include "game/vehicle/clutch.h"
#include "game/vehicle/drivetrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace fp {
namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kDefaultSteeringMultiplier = 500;  // VehicleController's own default
// Above this load (kN) the tyre curves stop growing and the grip is scaled instead.
constexpr float kMaxCurveLoad = 20;
// Slip speeds are taken relative to at least this, m/s (CarDynamics.dampAbsRoadVelo).
constexpr float kSlipFloorSpeed = 1;
// Standstill hold: a tyre whose tread moves slower than this counts as standing.
constexpr float kHeldTreadSpeed = 0.05f;  // m/s
constexpr float kHoldBodySpeed = 2;       // m/s
// The hold is a critically damped spring of this natural frequency on the
// wheel's share of the body mass, slow enough to stay stable at 0.03 s steps.
constexpr float kHoldOmega = 10;  // rad/s

float Sign(float x) {
  return x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f);
}
float Finite(float x) {
  return std::isfinite(x) ? x : 0.0f;
}

}  // namespace

float PA(float x) {
  const float ax = std::fabs(x);
  return x * (1 + 1.1f * ax) / (1 + 2 * (1.6f * ax + 1.1f * x * x) / kPi);
}

float LongitudinalTireForce(const std::array<float, 11>& b, float Fz, float slip_percent,
                            float grip) {
  const float D = grip * (b[1] * Fz * Fz + b[2] * Fz);
  const float C = b[0];
  if (!(std::fabs(C * D) > 1e-6f)) return 0;
  const float B = (b[3] * Fz * Fz + b[4] * Fz) * std::exp(-b[5] * Fz) / (C * D);
  // The formula holds only for a curvature up to 1: beyond, the force falls after its
  // peak and turns against the slip.
  const float E = std::min(b[6] * Fz * Fz + b[7] * Fz + b[8], 1.0f);
  const float Bx = B * slip_percent;
  return Finite(D * std::sin(C * PA(Bx - E * (Bx - PA(Bx)))));
}

// a0 shape; a1, a2 peak; a3, a4 cornering stiffness and a5 its camber loss;
// a6, a7 curvature; a8..a10 horizontal shift; a11..a14 vertical shift.
float LateralTireForce(const std::array<float, 15>& a, float Fz, float slip_angle_deg,
                       float camber_deg, float grip) {
  const float C = a[0];
  const float D = grip * (a[1] * Fz * Fz + a[2] * Fz);
  if (!(std::fabs(C * D) > 1e-6f) || a[4] == 0) return 0;
  const float BCD = a[3] * std::sin(2 * std::atan(Fz / a[4])) * (1 - a[5] * std::fabs(camber_deg));
  const float B = BCD / (C * D);
  const float E = a[6] * Fz + a[7];
  const float Sh = a[8] * camber_deg + a[9] * Fz + a[10];
  const float Sv = (a[11] * Fz + a[12]) * camber_deg * Fz + a[13] * Fz + a[14];
  const float Bx = B * (slip_angle_deg + Sh);
  return Finite(D * std::sin(C * std::atan(Bx - E * (Bx - std::atan(Bx)))) + Sv);
}

float SidewaysForce(float v, float brake_left, float brake_right, float steering_multiplier,
                    float num2) {
  const float b = Clamp01(v / 9) * (brake_left + brake_right);
  const float s = v >= 1.5f ? b : 0.025f * b;
  return Clamp01(v) * (s * steering_multiplier * std::clamp(v - 2, 0.0f, 30.0f) + num2 * v);
}

float DamperForce(float u, float bumpRate, float reboundRate, float fastBumpFactor,
                  float fastReboundFactor, float t) {
  if (u > 0) return u < t ? u * bumpRate : t * bumpRate + (u - t) * bumpRate * fastBumpFactor;
  return u > -t ? u * reboundRate : (u + t) * reboundRate * fastReboundFactor - t * reboundRate;
}

float DamperRate(float u, float bumpRate, float reboundRate, float fastBumpFactor,
                 float fastReboundFactor, float t) {
  if (u > 0) return u < t ? bumpRate : bumpRate * fastBumpFactor;
  return u > -t ? reboundRate : reboundRate * fastReboundFactor;
}

float RearSlipDivisor(float previous_slip_angle, float ideal_slip_angle, float factor) {
  const float h = 0.5f * ideal_slip_angle;
  const float prev = std::fabs(previous_slip_angle);
  if (!(h > 0) || prev >= h) return 1;
  return (h * factor + prev - prev * factor) / h;
}

TireStiffness ComputeTireStiffness(float radius, float rim_radius, float width, float mass,
                                   float pressure, float optimal_pressure) {
  TireStiffness s;
  s.sidewallHeight = radius - rim_radius;
  // A tyre without sidewall or width has no stiffness of its own (a configuration
  // error; the formulas would divide by zero).
  if (s.sidewallHeight <= 0 || rim_radius <= 0 || width <= 0) return s;
  s.verticalTireStiffness =
      (radius / rim_radius) * 0.25f * width * pressure * 1000 / s.sidewallHeight;
  s.tireDampingRate = 0.6f * 2 * std::sqrt(std::max(mass * s.verticalTireStiffness, 0.0f));
  if (pressure != 0) {
    const float x = (radius / width) * (1 - s.sidewallHeight / width) *
                    (pressure + 0.24f * optimal_pressure) * 1000;
    const bool floor = x != 0 && x < 20000;
    s.lateralTireStiffness = floor ? 20000 : x;
    s.longitudinalTireStiffness = floor ? 40000 : 2 * x;
  }
  return s;
}

// ------------------------------------------------------------------ set-up ----

void Wheel::Awake() {
  cardynamics = gameObject().GetComponentInParent<CarDynamics>();
  drivetrain = gameObject().GetComponentInParent<Drivetrain>();
  body = gameObject().GetComponentInParent<Rigidbody>();
}

void Wheel::Start() {
  if (GameObject* tagged = GameObject::FindWithTag("Controller")) {
    controller = tagged->GetComponent<Controller>();
    if (controller) vc = controller->vc;
  }
  if (!controller)
    Log::Warning("Wheel " + gameObject().name() + ": no pull Controller (tag \"Controller\")");
  uint32_t excluded = 1u << gameObject().layer();
  if (Rigidbody* rb = body.get()) excluded |= 1u << rb->gameObject().layer();
  layerMask = kAllLayers & ~excluded;
  radiusLoaded = radius;
  ApplyMinimums();
  BuildIdealSlipTables();
  springLength = suspensionTravel;
  if (Rigidbody* rb = body.get()) {
    const Vector3 local = glm::inverse(rb->rotation()) * (transform().position() - rb->position());
    left_side_ = local.x <= 0;
  }
  if (!model) {
    Log::Warning("Wheel: no wheel model under " + gameObject().name() +
                 "; an empty one takes its place");
    model = CreateGameObject("temp_model", &transform());
  }
}

void Wheel::ApplyMinimums() {
  if (minimums_applied_) return;
  minimums_applied_ = true;
  if (rimRadius == 0) rimRadius = 0.735f * radius;
  sidewallHeight = radius - rimRadius;
  // The floors are those of the game's 0.02 s step at every step length, so that a
  // shorter step changes how exactly the wheel is integrated, not what it is.
  mass = std::max(mass, 50.0f);
  rotationalInertia = std::max(rotationalInertia, 0.5f * radius * radius * mass);
  if (radiusLoaded <= 0) radiusLoaded = radius;
}

void Wheel::SetTireStiffness() {
  ApplyMinimums();
  BuildIdealSlipTables();
  const TireStiffness s =
      ComputeTireStiffness(radius, rimRadius, width, mass, pressure, optimalPressure);
  sidewallHeight = s.sidewallHeight;
  verticalTireStiffness = s.verticalTireStiffness;
  tireDampingRate = s.tireDampingRate;
  lateralTireStiffness = s.lateralTireStiffness;
  longitudinalTireStiffness = s.longitudinalTireStiffness;
}

// The slip of peak force at each load from 0 to 20 kN, found by walking the
// curves once; the step looks them up by load. The walk depends on nothing but
// the two curves, and most wheels share theirs (every wheel of a vehicle, and the
// same vehicle again after each scene load), so each pair of curves is walked once
// a process and the tables copied from there. Curves are told apart bit by bit.
void Wheel::BuildIdealSlipTables() {
  if (tables_built_) return;
  tables_built_ = true;
  struct Walked {
    std::array<float, 11> b;
    std::array<float, 15> a;
    std::array<float, 21> ratio;
    std::array<float, 21> angle;
  };
  static std::mutex mutex;
  static std::vector<Walked> walked;
  const std::lock_guard<std::mutex> lock(mutex);
  for (const Walked& w : walked) {
    if (std::memcmp(w.b.data(), b.data(), sizeof(w.b)) == 0 &&
        std::memcmp(w.a.data(), a.data(), sizeof(w.a)) == 0) {
      ideal_slip_ratio_table_ = w.ratio;
      ideal_slip_angle_table_ = w.angle;
      return;
    }
  }
  for (size_t i = 1; i < ideal_slip_ratio_table_.size(); ++i) {
    const float Fz = static_cast<float>(i);
    float best = 0, best_slip = 10;
    std::array<float, 1001> force{};
    for (int k = 1; k <= 1000; ++k) {  // slip ratio in percent, 0.1 .. 100
      force[static_cast<size_t>(k)] = LongitudinalTireForce(b, Fz, 0.1f * k, 1);
      if (force[static_cast<size_t>(k)] > best)
        best = force[static_cast<size_t>(k)], best_slip = 0.1f * k;
    }
    // A pulling tyre's force only levels off as it spins (no peak before 100 %): its
    // working slip is where it reaches 95 % of that, not the far end of the curve.
    if (best_slip >= 99) {
      for (int k = 1; k <= 1000; ++k)
        if (force[static_cast<size_t>(k)] >= 0.95f * best) {
          best_slip = 0.1f * k;
          break;
        }
    }
    ideal_slip_ratio_table_[i] = best_slip / 100;
    best = 0;
    best_slip = 5;
    for (int k = 1; k <= 900; ++k) {  // slip angle in degrees, 0.05 .. 45
      const float f = LateralTireForce(a, Fz, 0.05f * k, 0, 1);
      if (f > best) best = f, best_slip = 0.05f * k;
    }
    ideal_slip_angle_table_[i] = best_slip;
  }
  ideal_slip_ratio_table_[0] = ideal_slip_ratio_table_[1];
  ideal_slip_angle_table_[0] = ideal_slip_angle_table_[1];
  // Vehicle data holds a few dozen tyres; a tuning tool that makes endless new
  // curves must not grow this for ever.
  if (walked.size() >= 256) walked.erase(walked.begin());
  walked.push_back({b, a, ideal_slip_ratio_table_, ideal_slip_angle_table_});
}

// The peak moves out with the grip (the curves keep their slope at zero slip).
void Wheel::UpdateIdealSlip(float Fz, float forward_grip, float sideways_grip) {
  const float pos = std::clamp(Fz, 0.0f, kMaxCurveLoad);
  const size_t i = std::min(static_cast<size_t>(pos), ideal_slip_ratio_table_.size() - 2);
  const float t = pos - static_cast<float>(i);
  const float ratio = Lerp(ideal_slip_ratio_table_[i], ideal_slip_ratio_table_[i + 1], t);
  const float angle = Lerp(ideal_slip_angle_table_[i], ideal_slip_angle_table_[i + 1], t);
  idealSlipRatio = std::max(ratio * forward_grip, 0.01f);
  idealSlipAngle = std::max(angle * sideways_grip, 0.5f);
}

void Wheel::LookUpSurface(const PhysicMaterial* ground) {
  CarDynamics* cd = cardynamics.get();
  if (!cd || isDirty) return;
  const int index = FindSurfaceEntry(cd->physicMaterials, ground);
  if (index < 0) return;
  const MyPhysicMaterial& m = cd->physicMaterials[static_cast<size_t>(index)];
  grip = m.grip;
  rollingFrictionCoefficient = m.rollingFriction;
  staticFrictionCoefficient = m.staticFriction;
  isSkidSmoke = m.isSkidSmoke;
  isSkidMark = m.isSkidMark;
  isDirty = m.isDirty;
  surfaceType = m.surfaceType;
}

float Wheel::FixedScalar() const {
  if (const CarDynamics* cd = cardynamics.get()) return cd->fixedTimeStepScalar;
  return Time::fixedDeltaTime > 0 ? 0.02f / Time::fixedDeltaTime : 1;
}

float Wheel::InvFixedScalar() const {
  return 1 / FixedScalar();
}

// ------------------------------------------------------------ physics step ----

void Wheel::FixedUpdate() {
  Step(Time::fixedDeltaTime);
}

// Order of work of one physics step:
//   1. vehicle speed in km/h
//   2. friction torque (bearing, rolling, brakes), total inertia, and how much
//      spin friction takes in one step
//   3. one ray down the wheel's up axis finds the ground
//   4. in the air: no load, no tyre force; drive and friction change the spin; done
//   5. on the ground: wheel load (suspension, tyre, bump stop), surface entry,
//      tyre slip and forces, road torque and the impulse handed to the drivetrain
//   6. spin from drive and road torque, friction, then the damping of the change
//   7. road force (forward tyre force, brake-steering and drift across the lane)
//      and suspension force to the body at the contact point
//   8. standstill hold below 2 m/s
//   9. slip speeds
void Wheel::Step(float dt) {
  Rigidbody* rb = body.get();
  if (!rb || !(dt > 0)) return;
  ApplyMinimums();
  const CarDynamics* cd = cardynamics.get();
  velo = cd ? cd->velo * 3.6f : 0;

  const float rolling = normalForce * rollingFrictionCoefficient * radiusLoaded;
  totalFrictionTorque = wheelFrictionTorque + rolling + 2 * brakeFrictionTorque * brake +
                        2 * handbrakeFrictionTorque * handbrake;
  totalRotationalInertia = rotationalInertia + drivetrainInertia;
  frictionAngularDelta = totalFrictionTorque * dt / totalRotationalInertia;

  const Vector3 origin = transform().position();
  const Vector3 up = transform().up();
  RaycastHit hit;
  onGroundDown = Physics::Raycast(origin, -up, suspensionTravel + radiusLoaded, hit, layerMask);
  if (!onGroundDown) {
    Airborne();
    return;
  }

  wheelVelo = rb->GetPointVelocity(origin);
  WheelLoad(hit, dt);
  LookUpSurface(hit.material);

  const Vector3 n = groundNormal;
  const Vector3 steered = AngleAxis(maxSteeringAngle * steering, up) * transform().forward();
  const Vector3 flat = steered - n * glm::dot(steered, n);
  if (glm::dot(flat, flat) > 1e-8f) heading_ = glm::normalize(flat);
  side_ = glm::cross(n, heading_);
  wheelRoadVelo = glm::dot(wheelVelo, heading_);
  wheelRoadVeloLat = glm::dot(wheelVelo, side_);

  TireStep(dt);
  roadTorqueImpulse = Fx * radiusLoaded * dt;
  wheelImpulse = 0;
  if (const Drivetrain* d = drivetrain.get();
      d && d->ratio != 0 && d->clutch && d->clutch->GetClutchPosition() != 0) {
    const float friction_impulse = totalFrictionTorque * dt;
    const float friction =
        std::clamp(totalRotationalInertia * angularVelocity, -friction_impulse, friction_impulse);
    wheelImpulse = -(roadTorqueImpulse + friction);
    // The drive side takes it at about this wheel's spin; the energy is booked here.
    BookFriction(std::fabs(friction), std::fabs(angularVelocity));
  }

  Spin(dt);
  ApplyPullForce();
  StandstillHold(dt);

  lateralSlipVelo = wheelRoadVeloLat;
  longitunalSlipVelo = std::fabs(wheelTireVelo - wheelRoadVelo);
  slipVelo = std::sqrt(lateralSlipVelo * lateralSlipVelo + longitunalSlipVelo * longitunalSlipVelo);
}

void Wheel::Airborne() {
  compression = 0;
  overTravel = -suspensionTravel;
  springLength = suspensionTravel;
  normalForce = suspensionForce = springForce = damperForce = bumpStopForce = 0;
  tireForce = tireDeflection = deflectionVelocity = 0;
  normalVelocity = oldNormalVelocity = 0;
  radiusLoaded = radius;
  roadTorqueImpulse = wheelImpulse = 0;
  wheelRoadVelo = wheelRoadVeloLat = absRoadVelo = 0;
  Fx = Fy = 0;
  roadForce = standstillForce = standstillOffset = Vector3(0);
  differentialSlipRatio = tanSlipAngle = 0;
  slipRatio = slipAngle = longitudinalSlip = lateralSlip = 0;
  lateralSlipVelo = longitunalSlipVelo = slipVelo = 0;
  angularVelocity = Finite(angularVelocity + lockingTorqueImpulse / totalRotationalInertia);
  const float spinning = angularVelocity;
  angularVelocity = MoveTowards(angularVelocity, 0, frictionAngularDelta);
  BookFriction(totalRotationalInertia * std::fabs(spinning - angularVelocity),
               0.5f * std::fabs(spinning + angularVelocity));
  wheelTireVelo = angularVelocity * radiusLoaded;
}

void Wheel::BookFriction(float impulse, float spin) {
  const float work = impulse * spin;                                              // J
  const float rolling = normalForce * rollingFrictionCoefficient * radiusLoaded;  // N m
  const float share =
      totalFrictionTorque > 0 ? std::clamp(rolling / totalFrictionTorque, 0.0f, 1.0f) : 0.0f;
  rollingWork += work * share;
  frictionWork += work * (1 - share);
}

// Suspension, tyre and bump stop; leaves the wheel load in normalForce.
void Wheel::WheelLoad(const RaycastHit& hit, float dt) {
  Rigidbody& rb = *body.get();
  const CarDynamics* cd = cardynamics.get();
  const Vector3 up = transform().up();
  const Vector3 n = hit.normal;
  const Vector3 v = wheelVelo;
  cos = glm::dot(n, up);
  groundNormal = n;
  roadDistance = hit.distance;
  hitPoint = hit.point;

  normalVelocity = cos >= 0.99f ? -cos * glm::dot(v, n) : -glm::dot(v, up);
  deltaVelocity = normalVelocity - oldNormalVelocity;
  accel = deltaVelocity / dt;
  nextVelocity = normalVelocity + accel * dt;
  oldNormalVelocity = normalVelocity;

  const bool pressure_enabled = !cd || cd->tirePressureEnabled;
  gripPressure = 1;
  pressureFactor = 1;
  rimScraping = false;
  if (tirePuncture) {
    rimScraping = true;
    gripPressure = 0.1f;
    radiusLoaded = radius - sidewallHeight;
  } else if (pressure != 0 && pressure_enabled) {
    pressureFactor = optimalPressure > 0 ? std::max(pressure / optimalPressure, 0.5f) : 1;
    gripPressure = std::min(std::sqrt(pressureFactor), 1.0f);
  }

  const bool tire_model = pressure != 0 && pressure_enabled && !tirePuncture;
  if (!tire_model) springLength = roadDistance - radiusLoaded;
  compression = suspensionTravel - springLength;
  nextCompression = compression + nextVelocity * dt;
  overTravel = compression - suspensionTravel;
  compression = std::clamp(compression, 0.0f, suspensionTravel);

  if (tire_model) {
    radiusLoaded = std::clamp(roadDistance - springLength, radius - sidewallHeight, radius);
    tireDeflection = std::clamp(radius - radiusLoaded, 0.0f, sidewallHeight);
    tireForce = std::max(
        tireDeflection * verticalTireStiffness + deflectionVelocity * tireDampingRate, 0.0f);
  } else {
    tireDeflection = deflectionVelocity = tireForce = 0;
    verticalTireStiffness = lateralTireStiffness = longitudinalTireStiffness = 0;
    radiusLoaded = radius;
  }

  const float t = cd ? cd->transitionDamperVelo : 0.3f;
  springForce = suspensionRate * compression;
  if (tire_model) {
    // The tyre and the spring meet at the hub, a mass of its own moved by their
    // difference. With the stiff springs and tyres of a heavy axle an explicit step of
    // that mass would swing past its rest on every step (dt^2 (k_spring + k_tyre) / m
    // above 2), so the hub's new speed is taken implicitly, from the forces it sees at
    // the end of the step (both stiffnesses and both dampers), and the body then feels
    // spring and damper as the hub leaves them: a damper working on the hub's speed of
    // the step before would feed a swing of the body instead of damping it.
    const float body_closing = normalVelocity;
    const float old_hub_velocity = deflectionVelocity;
    const float damper_rate = DamperRate(body_closing - old_hub_velocity, bumpRate, reboundRate,
                                         fastBumpFactor, fastReboundFactor, t);
    const float m = std::max(mass, 1.0f);
    const float k = suspensionRate + verticalTireStiffness;
    const float c = damper_rate + tireDampingRate;
    const float damper_now = DamperForce(body_closing - old_hub_velocity, bumpRate, reboundRate,
                                         fastBumpFactor, fastReboundFactor, t);
    const float residual = std::max(springForce + damper_now + antiRollBarForce, 0.0f) - tireForce +
                           suspensionRate * body_closing * dt;
    deflectionVelocity =
        (m * old_hub_velocity / dt + residual + c * old_hub_velocity) / (m / dt + k * dt + c);
    springLength += (deflectionVelocity - body_closing) * dt;
    springLength = std::clamp(springLength, 0.0f, suspensionTravel);
    compression = suspensionTravel - springLength;
    springForce = suspensionRate * compression;
    radiusLoaded = std::clamp(roadDistance - springLength, radius - sidewallHeight, radius);
    tireDeflection = std::clamp(radius - radiusLoaded, 0.0f, sidewallHeight);
    tireForce = std::max(
        tireDeflection * verticalTireStiffness + deflectionVelocity * tireDampingRate, 0.0f);
  }
  normalVelocity -= deflectionVelocity;
  damperForce =
      DamperForce(normalVelocity, bumpRate, reboundRate, fastBumpFactor, fastReboundFactor, t);
  suspensionForce = std::max(springForce + damperForce + antiRollBarForce, 0.0f);
  // Spring fully home: the body stands on the tyre itself.
  if (tire_model && springLength <= 0)
    suspensionForce += std::max(damperForce + tireForce - suspensionForce, 0.0f);

  bumpStopForce = 0;
  if (overTravel >= 0 || nextCompression >= suspensionTravel) {
    const float fixed = 1;  // the stop's stiffness and damping of the 0.02 s step
    const float per_axle = static_cast<float>(std::max(axleWheelsNumber, 1));
    const float mw = rb.mass() / static_cast<float>(std::max(axlesNumber, 1)) / per_axle;
    const float k = std::max(-32 * Physics::gravity().y * mw * Clamp01(2 * fixed) * per_axle, 0.0f);
    const float vn = cos >= 0.8f ? cos * glm::dot(v, n) : glm::dot(v, up);
    const float B = (overTravel + 0.01f) * k - vn * 2 * std::sqrt(mw * k) * fixed;
    bumpStopForce = std::max(B - suspensionForce, 0.0f);
    if (bumpStopForce > 0) rb.AddForceAtPosition(up * bumpStopForce, transform().position());
  }
  normalForce = suspensionForce + bumpStopForce;
}

// Slip ratio and slip angle through their relaxation lengths, then the combined
// tyre forces Fx and Fy.
void Wheel::TireStep(float dt) {
  const CarDynamics* cd = cardynamics.get();
  float Fz = normalForce / 1000;
  float load_scale = 1;
  if (Fz > kMaxCurveLoad) {
    load_scale = std::clamp(Fz / kMaxCurveLoad, 1.0f, 2.0f);
    Fz = kMaxCurveLoad;
  }
  const float surface = (grip + gripSlip + gripVelo) * gripPressure * load_scale;
  const float forward_grip = surface * forwardGripFactor;
  const float sideways_grip = surface * sidewaysGripFactor;
  UpdateIdealSlip(Fz, forward_grip, sideways_grip);

  wheelTireVelo = angularVelocity * radiusLoaded;
  absRoadVelo = std::fabs(wheelRoadVelo);

  const bool tire_model = pressure != 0 && (!cd || cd->tirePressureEnabled) && !tirePuncture;
  const float lengthen = std::max(velo * 0.02f, 1.0f);
  const float Bl = std::max(100 * (tire_model ? longitudinalRelaxation : 0), 0.35f) * lengthen;
  const float Bt = std::max(100 * (tire_model ? lateralRelaxation : 0), 0.5f) * lengthen;

  // Slip is taken against the faster of ground and tread (a tyre spinning on the spot
  // slips by 1), with a small floor at a standstill, so a slow tyre finds its peak
  // with the slip speed that a fast one needs.
  const float v =
      std::max({absRoadVelo, std::fabs(wheelTireVelo), cd ? cd->dampAbsRoadVelo : kSlipFloorSpeed});
  // The slip ratio relaxes towards the tread's slip over the relaxation length. Taken
  // implicitly, so no relaxation length or speed makes it overshoot.
  const float relax = dt / Bl;
  differentialSlipRatio =
      Finite((differentialSlipRatio + (wheelTireVelo - wheelRoadVelo) * relax) / (1 + v * relax));
  slipRatio = std::clamp(differentialSlipRatio, -1.5f, 1.5f);
  slip_per_spin_ = radiusLoaded * relax / (1 + v * relax);

  const float previous_slip_angle = slipAngle;
  // The slip angle relaxes the same way over its own length, also implicitly.
  const float relax_lat = dt / Bt;
  tanSlipAngle = Finite((tanSlipAngle + wheelRoadVeloLat * relax_lat) / (1 + v * relax_lat));
  float d = 1;
  if (cd && (wheelPos == WheelPos::REAR_LEFT || wheelPos == WheelPos::REAR_RIGHT))
    d = RearSlipDivisor(previous_slip_angle, idealSlipAngle, cd->factor);
  slipAngle = std::clamp(-kRadToDeg * PA(tanSlipAngle) / d, -45.0f, 45.0f);
  lateralSlip = slipAngle / idealSlipAngle;

  forward_grip_ = forward_grip;
  curve_load_ = Fz;
  Fx = CombinedFx(slipRatio);
  longitudinalSlip = slipRatio / idealSlipRatio;
  const float rho =
      std::max(std::sqrt(longitudinalSlip * longitudinalSlip + lateralSlip * lateralSlip), 0.0001f);
  Fy = Finite((lateralSlip / rho) *
              LateralTireForce(a, Fz, rho * idealSlipAngle, camber, sideways_grip));
  // How much the force grows with slip here, for the spin's implicit step: a stiff tyre
  // on a light wheel would otherwise swing the spin past the road speed and back.
  const float h = 0.01f * idealSlipRatio;
  fx_per_slip_ = std::fabs(differentialSlipRatio) < 1.5f
                     ? std::max((CombinedFx(slipRatio + h) - Fx) / h, 0.0f)
                     : 0.0f;
  tireSpinInertia = fx_per_slip_ * slip_per_spin_ * radiusLoaded * dt;
}

// The combined-slip longitudinal force at a slip ratio, with this step's slip angle,
// load and grip.
float Wheel::CombinedFx(float slip_ratio) const {
  const float long_slip = slip_ratio / idealSlipRatio;
  const float rho = std::max(std::sqrt(long_slip * long_slip + lateralSlip * lateralSlip), 0.0001f);
  return Finite((long_slip / rho) *
                LongitudinalTireForce(b, curve_load_, rho * idealSlipRatio * 100, forward_grip_));
}

void Wheel::TireResponse(float spin_change, float dt, bool push_body) {
  if (!onGroundDown || spin_change == 0) return;
  const float slip_change = slip_per_spin_ * spin_change;
  const float force_change = fx_per_slip_ * slip_change;
  differentialSlipRatio += slip_change;
  slipRatio = std::clamp(differentialSlipRatio, -1.5f, 1.5f);
  longitudinalSlip = slipRatio / idealSlipRatio;
  Fx += force_change;
  roadTorqueImpulse = Fx * radiusLoaded * dt;
  if (push_body && body) {
    const Vector3 push(0, 0, (force_change * heading_).z);
    roadForce += push;
    body->AddForceAtPosition(push, hitPoint);
  }
}

// The tyre answers a change of spin within the same step (tireSpinInertia), so the
// force that slows the wheel is the force that pushes the body: a freed wheel gives the
// body no more than its spin loses. A driven wheel's road torque and friction reach it
// through the drive side (Drivetrain), here only the differential's pull.
void Wheel::Spin(float dt) {
  const Drivetrain* d = drivetrain.get();
  const bool coupled =
      d && d->ratio != 0 && d->clutch && d->clutch->GetClutchPosition() != 0 && isPowered;
  const float inertia = totalRotationalInertia;
  const float start = angularVelocity;
  const float torque_impulse = lockingTorqueImpulse - (coupled ? 0 : roadTorqueImpulse);
  const float change = torque_impulse / (inertia + tireSpinInertia);
  angularVelocity += change;
  TireResponse(change, dt, false);
  if (!coupled && radiusLoaded > 0) {
    // A free wheel's tyre pushes only while its tread slips, and at most until the
    // tread runs at the ground's speed: the force that lags behind in the slip's
    // relaxation never drives the spin past rolling.
    const float rolling = wheelRoadVelo / radiusLoaded;
    const float free_slip = start + lockingTorqueImpulse / inertia - rolling;
    const float limit = inertia * free_slip / (radiusLoaded * dt);
    const float clamped = std::clamp(Fx, std::min(0.0f, limit), std::max(0.0f, limit));
    if (clamped != Fx) {
      Fx = clamped;
      roadTorqueImpulse = Fx * radiusLoaded * dt;
      angularVelocity = start + (lockingTorqueImpulse - roadTorqueImpulse) / inertia;
    }
    const float friction = totalFrictionTorque * dt / (inertia + tireSpinInertia);
    const float before = angularVelocity;
    angularVelocity = MoveTowards(angularVelocity, 0, friction);
    BookFriction((inertia + tireSpinInertia) * std::fabs(before - angularVelocity),
                 0.5f * std::fabs(before + angularVelocity));
    TireResponse(angularVelocity - before, dt, false);
  }
  angularVelocity = Finite(angularVelocity);
  wheelTireVelo = angularVelocity * radiusLoaded;
}

// The tyre pushes the body along the lane only; across it, brake-steering and
// the pull's drift take the tyre's place, and the tyre's vertical part is dropped.
void Wheel::ApplyPullForce() {
  const Drivetrain* d = drivetrain.get();
  const CarDynamics* cd = cardynamics.get();
  const float v = d ? d->velo : (cd ? cd->velo : 0);
  Controller* pull = controller.get();
  if (pull && !vc) vc = pull->vc;
  const VehicleController* behaviour = vc.get();
  const float multiplier = behaviour ? behaviour->steering_multiplier : kDefaultSteeringMultiplier;
  const float F = SidewaysForce(v, brake_left, brake_right, multiplier, pull ? pull->num2 : 0);
  const Vector3 tire = Fx * heading_ + Fy * side_;
  roadForce = Vector3(F, 0, tire.z);
  body->AddForceAtPosition(roadForce + suspensionForce * groundNormal, hitPoint);
}

// Below 2 m/s a standing tyre is tied to the spot of ground it stands on by a
// stiff spring-damper, so a parked vehicle neither creeps on a slope nor drifts.
// The tie holds no more than static grip allows, and along the heading no more
// than the wheel's brakes and friction can resist; beyond that it slides with
// the limit force. A tyre that turns (driven, or rolling with the body) is free.
void Wheel::StandstillHold(float dt) {
  standstillForce = Vector3(0);
  Rigidbody& rb = *body.get();
  const bool held = glm::length(rb.velocity()) < kHoldBodySpeed &&
                    std::fabs(wheelTireVelo) < kHeldTreadSpeed && normalForce > 0;
  if (!held) {
    standstillOffset = Vector3(0);
    return;
  }
  const float slide_long = wheelRoadVelo - wheelTireVelo;
  const float slide_lat = wheelRoadVeloLat;
  float offset_long = glm::dot(standstillOffset, heading_) + slide_long * dt;
  float offset_lat = glm::dot(standstillOffset, side_) + slide_lat * dt;

  const float wheels = static_cast<float>(std::max(axlesNumber * axleWheelsNumber, 1));
  const float m = rb.mass() / wheels;
  const float k = m * kHoldOmega * kHoldOmega;
  const float c = 2 * m * kHoldOmega;
  float f_long = -k * offset_long - c * slide_long;
  float f_lat = -k * offset_lat - c * slide_lat;

  const float grip_limit =
      std::max(staticFrictionCoefficient * (grip + gripSlip + gripVelo) * gripPressure, 0.0f) *
      normalForce;
  const float long_limit = std::min(grip_limit, totalFrictionTorque / radiusLoaded);
  if (std::fabs(f_long) > long_limit) {
    f_long = long_limit * Sign(f_long);
    offset_long = -(f_long + c * slide_long) / k;
  }
  if (std::fabs(f_lat) > grip_limit) {
    f_lat = grip_limit * Sign(f_lat);
    offset_lat = -(f_lat + c * slide_lat) / k;
  }
  standstillOffset = offset_long * heading_ + offset_lat * side_;
  standstillForce = f_long * heading_ + f_lat * side_;
  rb.AddForceAtPosition(standstillForce, hitPoint);
}

// ------------------------------------------------------------------ visual ----

void Wheel::Update() {
  wheelRotation += angularVelocity * Time::deltaTime * kRadToDeg;
  wheelRotation = std::isfinite(wheelRotation) ? std::fmod(wheelRotation, 360.0f) : 0;
  GameObject* m = model.get();
  if (!m) return;
  float scale_y = transform().localScale().y;
  if (const Transform* parent = transform().parent()) scale_y *= parent->localScale().y;
  const float scale = scale_y != 0 ? 1 / scale_y : 1;
  const Vector3 up(0, 1, 0);
  m->transform().SetLocalPosition(up * (scale * (compression - suspensionTravel)) +
                                  up * wheel_offset_amount);
  // Camber leans the top towards the body on both sides; caster leans both tops
  // into the turn.
  const float side = left_side_ ? 1.0f : -1.0f;
  const float roll = side * camber - steering * caster;
  m->transform().SetLocalRotation(AngleAxis(maxSteeringAngle * steering, up) *
                                  AngleAxis(roll, Vector3(0, 0, 1)) *
                                  AngleAxis(wheelRotation, Vector3(1, 0, 0)));
}

}  // namespace fp
