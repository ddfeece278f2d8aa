/*
 * Keeps an energy balance of a pull and prints it as JSON. The first usable physics step records a
 * baseline; each later step refreshes `energy` with the changes since then. Work counters from the
 * drivetrain and wheels are read as differences, while tyre slip and sled work are summed here
 * step by step. What the listed terms do not cover is left as the unexplained part.
 */
#include "tools/pull_energy.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/pull/controller.h"
#include "game/pull/sled_controller.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include <cstdio>

namespace fp {
std::string EnergyJson(const PullEnergy& e) {
  std::string s = "{";
  // Takes joules and writes kilojoules with one decimal, so 12345 J appears as 12.3. `last` drops
  // the comma that JSON does not allow before the closing brace.
  auto add = [&](const char* key, double joules, bool last = false) {
    char v[64];
    std::snprintf(v, sizeof v, "\"%s\": %.1f%s", key, joules / 1000, last ? "" : ", ");
    s += v;
  };
  add("engine_kj", e.engine);
  add("engine_braking_kj", e.engine_braking);
  add("clutch_slip_kj", e.clutch_slip);
  add("friction_kj", e.friction);
  add("rolling_kj", e.rolling);
  add("tyre_slip_kj", e.tyre_slip);
  add("sled_kj", e.sled);
  add("kinetic_kj", e.kinetic);
  add("potential_kj", e.potential);
  add("unexplained_kj", e.unexplained, true);
  return s + "}";
}

// Expects a drivetrain and a rigidbody to exist; FixedUpdate checks both before calling.
double EnergyLedger::Kinetic() const {
  const Drivetrain* d = controller->dt.get();
  const Rigidbody* rb = gameObject().GetComponent<Rigidbody>();
  const Vector3 v = rb->velocity(), w = rb->angularVelocity();
  // The inertia is given per body axis, so the world spin is first turned into the body's frame. A
  // spin of 2 rad/s about an axis with inertia 100 adds 200 J.
  const Vector3 local = glm::inverse(rb->rotation()) * w, inertia = rb->inertiaTensor();
  double k = 0.5 * rb->mass() * glm::dot(v, v) + 0.5 * glm::dot(local * local, inertia);
  const double engine_inertia = d->engineInertia * d->powerMultiplier * d->externalMultiplier;
  k += 0.5 * engine_inertia * d->engineAngularVelo * d->engineAngularVelo;
  for (const Wheel* wheel : gameObject().GetComponentsInChildren<Wheel>())
    k += 0.5 * wheel->rotationalInertia * wheel->angularVelocity * wheel->angularVelocity;
  // The shafts turn with the drive side, which the drivetrain integrates at the wheels' speed.
  const double shafts = d->drivetrainInertia * d->powerMultiplier * d->externalMultiplier;
  return k + 0.5 * shafts * d->differentialSpeed * d->differentialSpeed;
}

void EnergyLedger::FixedUpdate() {
  Controller& c = *controller;
  const Drivetrain* d = c.dt.get();
  const Rigidbody* rb = gameObject().GetComponent<Rigidbody>();
  // Waiting for an initialised drivetrain delays the baseline too. Once the pull is finished,
  // `energy` keeps its last values.
  if (!d || !rb || !d->initialised || c.pulling_status == Pull_Statuses::finished) return;
  const std::vector<Wheel*> wheels = gameObject().GetComponentsInChildren<Wheel>();
  if (!started_) {
    started_ = true;
    kinetic_at_start_ = Kinetic();
    height_at_start_ = rb->worldCenterOfMass().y;
    engine_at_start_[0] = d->engineWork;
    engine_at_start_[1] = d->engineBrakeWork;
    engine_at_start_[2] = d->clutchSlipWork;
    // Stored by position, so the wheels must come back in the same order on later steps.
    for (const Wheel* w : wheels) {
      friction_at_start_.push_back(w->frictionWork);
      rolling_at_start_.push_back(w->rollingWork);
      spin_.push_back(w->angularVelocity);
    }
    return;
  }
  const double dt = Time::fixedDeltaTime;
  PullEnergy& e = energy;
  e.friction = e.rolling = 0;
  for (size_t i = 0; i < wheels.size() && i < spin_.size(); ++i) {
    const Wheel& w = *wheels[i];
    // The tyre's force times the speed its tread slips over the ground, at the step's mean spin.
    if (w.onGroundDown) {
      // Spin going from 20 to 22 rad/s on a 0.5 m radius gives a tread speed of 10.5 m/s; over
      // ground at 10 m/s with 8000 N, a 0.02 s step adds 80 J.
      const double tread = 0.5 * (spin_[i] + w.angularVelocity) * w.radiusLoaded;
      tyre_slip_ += w.Fx * (tread - w.wheelRoadVelo) * dt;
    }
    // Updated in the air as well, so the first step after landing averages over that step alone.
    spin_[i] = w.angularVelocity;
    e.friction += w.frictionWork - friction_at_start_[i];
    e.rolling += w.rollingWork - rolling_at_start_[i];
  }
  // The sled pulls back on a vehicle that moves forward.
  const float vz = rb->velocity().z;
  if (c.sled_controller && vz > 0.05f) sled_ += c.sled_controller->mass * vz * dt;
  e.engine = d->engineWork - engine_at_start_[0];
  e.engine_braking = d->engineBrakeWork - engine_at_start_[1];
  e.clutch_slip = d->clutchSlipWork - engine_at_start_[2];
  e.tyre_slip = tyre_slip_;
  e.sled = sled_;
  e.kinetic = Kinetic() - kinetic_at_start_;
  // Gravity's y is negative, so the minus makes a rise positive: 1000 kg lifted 0.1 m at -9.81
  // gives 981 J.
  e.potential = -rb->mass() * Physics::gravity().y * (rb->worldCenterOfMass().y - height_at_start_);
  // Positive when the engine delivered more than the terms account for, negative when they add up
  // to more than it delivered.
  e.unexplained = e.engine - e.engine_braking - e.clutch_slip - e.friction - e.rolling -
                  e.tyre_slip - e.sled - e.kinetic - e.potential;
}

}  // namespace fp
