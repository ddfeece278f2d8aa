#include "game/vehicle/drivetrain.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "game/common/blend.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/car_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fp {
namespace {

constexpr float kFiftiethOfASecond = 0.02f;  // s, the step the boost rates are given for

}  // namespace

float NextEngineTemp(float engine_temp, float multiplier, float rpm, float max_rpm,
                     float clutch_input, float dt) {
  if (rpm <= 0.5f * max_rpm) return std::max(engine_temp - multiplier * dt, 0.0f);
  engine_temp = std::min(engine_temp + 2.25f * multiplier * dt, 10.0f);
  if (clutch_input > 0.98f) {
    // Pedal on the floor: the cap, then a slow fall; no floor here.
    engine_temp = std::min(engine_temp, 7.0f);
    engine_temp -= clutch_input * dt;
  }
  return engine_temp;
}

float GovernorShare(float engine_rpm, float max_rpm, float band) {
  const float width = std::max(band, 1e-4f) * max_rpm;
  return std::clamp((max_rpm - engine_rpm) / width, 0.0f, 1.0f);
}

float TurboTarget(float max_psi, float engine_temp, float turbo_psi) {
  const float target = max_psi * ((engine_temp - 7) * 3 + 1) / 10 - 6 * (1 - turbo_psi / max_psi);
  return std::clamp(target, 0.0f, max_psi);
}

// ---------------------------------------------------------------- curves ----

float Drivetrain::CalcEngineTorque(float factor, float engine_rpm) const {
  return engineTorqueFromFile ? CalcEngineTorqueExt(factor, engine_rpm)
                              : CalcEngineTorqueInt(factor, engine_rpm);
}

float Drivetrain::CalcEngineTorqueInt(float factor, float engine_rpm) const {
  float t;
  if (engine_rpm < maxTorqueRPM) {
    const float x = engine_rpm / maxTorqueRPM - 1;
    t = maxTorque * (1 - x * x);
  } else {
    // A parabola through maxTorque at maxTorqueRPM and the torque of peak power
    // at maxPowerRPM; the denominator is -(maxPowerRPM - maxTorqueRPM)^2.
    const float power_point_torque = maxPower * CV2KW * 1000 / maxPowerAngVel;
    const float d = engine_rpm - maxTorqueRPM;
    t = maxTorque + d * d * (maxTorque - power_point_torque) /
                        (2 * maxTorqueRPM * maxPowerRPM - maxPowerRPM * maxPowerRPM -
                         maxTorqueRPM * maxTorqueRPM);
    if (t <= 0) t = 0;
  }
  if (t < 0 || engine_rpm < 0) return 0;
  return t * factor;
}

int Drivetrain::FindRightPoint(float RPM) const {
  const int rows = std::min<int>(torqueRPMValuesLen, static_cast<int>(torqueRPMValues.size()));
  for (int i = 0; i < rows; ++i)
    if (torqueRPMValues[i][0] > RPM) return i;
  return rows;
}

float Drivetrain::CalcEngineTorqueExt(float factor, float RPM) const {
  const int rows = std::min<int>(torqueRPMValuesLen, static_cast<int>(torqueRPMValues.size()));
  const int i = FindRightPoint(RPM);
  if (rows == 0 || i == 0 || i == rows) return 0;  // outside the table the engine gives nothing
  const float r0 = torqueRPMValues[i - 1][0], t0 = torqueRPMValues[i - 1][1];
  const float r1 = torqueRPMValues[i][0], t1 = torqueRPMValues[i][1];
  const float t = ((RPM - r1) / (r0 - r1)) * t0 - ((RPM - r0) / (r0 - r1)) * t1;
  return t * factor;
}

float Drivetrain::CalcEngineFrictionTorque(float factor, float engine_rpm) const {
  const float f = engine_rpm >= minRPM ? 0.1f : 1 - 0.9f * engine_rpm / minRPM;
  return maxPowerEngineTorque * factor * engineFrictionFactor * (f + (1 - f) * engine_rpm / maxRPM);
}

float Drivetrain::CalcEnginePower(float engine_rpm, bool total, float factor) const {
  float t = CalcEngineTorque(factor, engine_rpm);
  if (total) t -= CalcEngineFrictionTorque(factor, engine_rpm);
  return KW2CV * engine_rpm * t * RPM2angularVelo * 0.001f;
}

// Each scan keeps the last speed at which the curve still rose from one rpm to
// the next, not the best value seen.
void Drivetrain::CalcengineMaxTorque(float factor, bool setMaxTorque) {
  auto net = [&](float r) {
    return CalcEngineTorque(factor, r) - CalcEngineFrictionTorque(factor, r);
  };
  for (float r = minRPM; r < maxRPM; r += 1) {
    const float next = net(r + 1);
    if (next > net(r)) {
      maxNetTorque = next;
      maxNetTorqueRPM = r + 1;
    }
  }
  if (!setMaxTorque) return;
  float best = maxTorque, best_rpm = maxTorqueRPM;
  for (float r = minRPM; r < maxRPM; r += 1) {
    const float next = CalcEngineTorque(factor, r + 1);
    if (next > CalcEngineTorque(factor, r)) {
      best = next;
      best_rpm = r + 1;
    }
  }
  maxTorque = best;
  maxTorqueRPM = best_rpm;
}

void Drivetrain::CalcEngineMaxPower(float factor, bool setMaxPower) {
  for (float r = minRPM; r < maxRPM; r += 1) {
    const float next = CalcEnginePower(r + 1, true, factor);
    if (next > CalcEnginePower(r, true, factor)) {
      maxNetPower = next;
      maxNetPowerRPM = r + 1;
    }
  }
  if (!setMaxPower) return;
  float best = maxPower, best_rpm = maxPowerRPM;
  for (float r = minRPM; r < maxRPM; r += 1) {
    const float next = CalcEnginePower(r + 1, false, factor);
    if (next > CalcEnginePower(r, false, factor)) {
      best = next;
      best_rpm = r + 1;
    }
  }
  maxPower = best;
  maxPowerRPM = best_rpm;
}

void Drivetrain::CalcValues(float externalFactor, bool setMaxPower) {
  maxPowerAngVel = maxPowerRPM * RPM2angularVelo;
  maxPowerKW = maxPower * CV2KW * externalFactor;
  maxPowerDriveShaft = maxPower * externalFactor;
  const float w = maxPowerAngVel;
  P1 = maxPowerKW / w;
  P2 = maxPowerKW / (w * w);
  P3 = -maxPowerKW / (w * w * w);
  maxPowerEngineTorque = CalcEngineTorque(1, maxPowerRPM);
  CalcengineMaxTorque(1, setMaxPower);
  CalcEngineMaxPower(1, setMaxPower);
  curveFactor = externalFactor;
  originalMaxPower = maxPower;
}

void Drivetrain::CalcIdleThrottle() {
  const float friction = powerMultiplier * maxPowerEngineTorque * engineFrictionFactor *
                         (0.9f * minRPM / maxRPM + 0.1f);
  const float t = CalcEngineTorque(powerMultiplier, minRPM);
  idleNetTorque = t - friction;
  // The smallest throttle, in steps of 0.0001, whose torque covers friction at idle.
  float x = 0;
  if (friction > 0) {
    for (int steps = 1; x < 1 && t * x < friction; ++steps) x = steps * 0.0001f;
  }
  idlethrottle = idlethrottleMinRPMDown = x;
}

void Drivetrain::StartEngine() {
  engineAngularVelo = minRPM * RPM2angularVelo * 1.5f;
}

// --------------------------------------------------------------- start-up ----

void Drivetrain::Awake() {
  engineTorqueFromFile = false;  // only a setup loader turns the table on
  if (!clutch) clutch = std::make_unique<Clutch>();
  body = GetComponent<Rigidbody>();
  if (!carController) {
    for (CarController* c : gameObject().GetComponents<CarController>()) {
      if (!carController || (c->enabled() && !carController->enabled())) carController = c;
    }
  }
  setupLoader = GetComponent<SetupLoader>();
  axles = GetComponent<Axles>();
  fuelTanks.clear();
  for (FuelTank* tank : gameObject().GetComponentsInChildren<FuelTank>(true))
    fuelTanks.push_back(tank);
  TakeRearWheels();  // until the transmission is set at start
}

void Drivetrain::Start() {
  if (!axles) axles = GetComponent<Axles>();
  start_routine_ = StartRoutine(Initialise());
}

// Deactivating the vehicle ends its routines; a start-up cut short that way (while
// it waited for the setup loader) begins again when the vehicle comes back.
void Drivetrain::OnEnable() {
  if (start_routine_ != 0 && !initialised && !IsRoutineRunning(start_routine_))
    start_routine_ = StartRoutine(Initialise());
}

// Order of work, once: wait for a busy setup loader; characteristic values of the
// full engine; gearbox; fuel figures; idle throttle, clutch freed, engine started;
// heat rate by kind; last, the split of power and torque into a part without
// boost and a part only boost delivers.
Routine Drivetrain::Initialise() {
  while (setupLoader && setupLoader->isActiveAndEnabled() && setupLoader->loadingSetup)
    co_await WaitSeconds(0.02f);
  CalcValues(1, engineTorqueFromFile);
  SetUpGearbox();
  RPMAtSpeedInLastGear = CalcRPMAtSpeedInLastGear(fuelConsumptionSpeed);
  secondsToCover100Km = 100 / fuelConsumptionSpeed * 3600;
  CalcIdleThrottle();
  DisengageClutch();
  StartEngine();

  if (is_diesel_truck) {
    engine_temp_multiplier = 1.75f;
  } else if (is_alchohol_tractor) {
    engine_temp_multiplier = 1.5f;
  } else if (engine_temp_multiplier < 1) {
    engine_temp_multiplier = 1;
  }

  boost_usable_ = max_psi > 0;
  if ((has_turbo || has_supercharger) && !boost_usable_) {
    Log::Error("Drivetrain of " + gameObject().name() +
               ": max_psi must be above 0 on a vehicle with a turbo or a supercharger; it builds "
               "no boost");
  }
  if (has_turbo) SplitPowerForBoost();
  initialised = true;
}

void Drivetrain::SplitPowerForBoost() {
  original_max_power = maxPower;
  turbo_power = maxPower * turbo_power_percentage / 100;
  new_max_power = maxPower * (1 - turbo_power_percentage / 100);
  maxPower = new_max_power;
  original_max_torque = maxTorque;
  turbo_torque = maxTorque * turbo_torque_percentage / 100;
  new_max_torque = maxTorque * (1 - turbo_torque_percentage / 100);
  maxTorque = new_max_torque;
}

// ----------------------------------------------------------- physics step ----

// Order of work of one physics step (dt = the step length):
//   1. heat; 2. turbo boost; 3. supercharger boost (after the turbo, so it stands
//   when both are fitted); 4. flaps; 5. clutch record, shifter, ratio; 6. idle
//   throttle near idle; 7. road speed; 8. automatic clutch,
//   gear change in progress, automatic gearbox; 9. sums over the powered wheels and the
//   stalled-engine reset;
//   10. fuel gate; 11. engine torque at the pedal's fuel, friction, engine braking and
//   starter; 12. speed limits and rpm; 13. the governor's fuel, the net power, clutch
//   coupling, integration and the drive to the wheels.
// rpm is taken in step 12, before the clutch impulse of step 13 changes the
// engine speed, so every reader between steps sees the speed the torque used.
void Drivetrain::FixedUpdate() {
  // Without a body this is a record of readable values (a stand-in); nothing runs.
  if (!initialised || !body) return;
  const float dt = Time::fixedDeltaTime;
  const float time = Time::time;

  engine_temp = NextEngineTemp(engine_temp, engine_temp_multiplier, rpm, maxRPM, ClutchInput(), dt);
  if (has_turbo) UpdateTurbo();
  if (has_supercharger && boost_usable_) turbo_psi = max_psi * (rpm - minRPM) / (maxRPM - minRPM);
  UpdateFlaps();

  if (!clutch) {
    clutch = std::make_unique<Clutch>();
    CalcClutchTorque();
  }
  if (shifter) automatic = false;
  ratio = GearRatio(gear) * finalDriveRatio;

  UpdateIdleThrottle();
  velo = std::fabs(transform().InverseTransformDirection(body->velocity()).z);

  if (autoClutch) UpdateAutoClutch();
  if (changingGear) {
    DoGearShifting();
  } else {
    lastShiftTime = 0;
  }
  if (automatic) UpdateAutomaticGearbox(time);
  SumPoweredWheels();

  UpdateFuel(dt);
  UpdateEngineTorque(dt, time);
  LimitEngineSpeed();
  Couple(dt);
}

float Drivetrain::ClutchInput() const {
  return carController ? carController->clutchInput : 0;
}

void Drivetrain::UpdateTurbo() {
  if (boost_usable_) {
    // Boost moves 1.5 % of the way to its target, and collapses by half, every 0.02 s:
    // per unit of time, so that a shorter physics step builds it no faster.
    const float steps = Time::fixedDeltaTime / kFiftiethOfASecond;
    const float blend = 1 - std::pow(1 - 0.015f, steps);
    turbo_psi += (TurboTarget(max_psi, engine_temp, turbo_psi) - turbo_psi) * blend;
    // Letting the clutch out before a quarter of full boost kills the boost.
    if (ClutchInput() < 0.5f && turbo_psi < 0.25f * max_psi) turbo_psi *= std::pow(0.5f, steps);
  } else {
    turbo_psi = 0;
  }
  const float b = boost_usable_ ? turbo_psi / max_psi : 0;
  maxPower = new_max_power + b * turbo_power;
  maxTorque = new_max_torque + b * turbo_torque;
  if (turbo_psi < 5 && std::fabs(rpm - minRPM) < 5) {
    // Idling without boost: the engine without boost, and the brakes held.
    maxPower = new_max_power;
    maxTorque = new_max_torque;
    if (carController) carController->brakeInput = 1;
  }
}

void Drivetrain::UpdateFlaps() {
  if (flaps.empty()) return;
  const float angle = -90 * Clamp01(2 * (rpm / maxRPM - 0.5f));
  const Quaternion rotation = AngleAxis(angle, Vector3(1, 0, 0));
  for (const Ref<GameObject>& flap : flaps)
    if (flap) flap->transform().SetLocalRotation(rotation);
}

void Drivetrain::UpdateIdleThrottle() {
  if (rpm <= minRPM + 0.05f * maxRPM) {
    idlethrottle = idlethrottleMinRPMDown * ((minRPM + 500) - std::max(rpm, minRPM)) * 0.002f;
  } else {
    idlethrottle = 0;
  }
}

void Drivetrain::UpdateFuel(float dt) {
  fuel = true;
  if (fuelTanks.empty()) return;
  const float v = std::max(velo * 3.6f, 50.0f);  // km/h
  if (RPMAtSpeedInLastGear != 0) {
    const float s = v / fuelConsumptionSpeed;
    istantConsumption = s * s * rpm * throttle * fuelConsumptionAtCostantSpeed /
                        (RPMAtSpeedInLastGear * secondsToCover100Km);
  }
  currentConsumption = velo > 1 ? istantConsumption / velo * 100000 : 0;
  fuel = false;
  float to_draw = istantConsumption * dt;  // l
  for (const Ref<FuelTank>& tank : fuelTanks) {
    if (!tank || tank->currentFuel == 0) continue;
    fuel = true;
    if (to_draw > 0) {
      const float drawn = std::min(to_draw, tank->currentFuel);
      tank->currentFuel -= drawn;
      to_draw -= drawn;
    }
  }
}

void Drivetrain::UpdateEngineTorque(float dt, float time) {
  full_torque_ = (fuel ? 1.0f : 0.0f) * CalcEngineTorque(powerMultiplier, rpm);
  asked_share_ = throttle + startThrottle;
  torque = full_torque_ * asked_share_;
  frictionTorque = CalcEngineFrictionTorque(powerMultiplier, rpm);
  netTorque = torque - frictionTorque;
  startThrottle = 0;
  startTorque = 0;
  if (throttle < 0.05f) {
    const float before = engineAngularVelo;
    engineAngularVelo -= 300 * dt;  // engine braking
    if (std::isnan(engineAngularVelo)) engineAngularVelo = 0;
    BookEngineBraking(before);
  }
  if (rpm < 20) netTorque = 0;  // a stopped engine makes no torque of its own

  float starter = 0;  // N m
  if (rpm < minRPM) {
    startThrottle = 1 - rpm / minRPM;  // more throttle the further the engine sags
    if (startEngine && time > nextStartImpulse) {
      // Pulses of about 0.1 s with pauses of 0.2 s.
      if (duration == 0) duration = time + 0.1f;
      if (time > duration) nextStartImpulse = time + 0.2f;
      startThrottle = 1;
      startTorque = idleNetTorque;
      starter = idleNetTorque;
    } else {
      duration = 0;
    }
  } else {
    duration = 0;
  }
  netTorqueImpulse = (netTorque + starter) * dt;
}

void Drivetrain::BookEngineBraking(float speed_before) {
  const double inertia = engineInertia * powerMultiplier * externalMultiplier;
  engineBrakeWork += 0.5 * inertia *
                     (static_cast<double>(speed_before) * speed_before -
                      static_cast<double>(engineAngularVelo) * engineAngularVelo);
}

void Drivetrain::LimitEngineSpeed() {
  const float before = engineAngularVelo;
  const float idle_speed = minRPM * RPM2angularVelo;
  if (engineAngularVelo <= idle_speed && !canStall) {
    engineAngularVelo = idle_speed;
  } else if (engineAngularVelo < 0) {
    engineAngularVelo = 0;
  }
  if (engineAngularVelo != before) BookEngineBraking(before);
  rpm = std::fabs(engineAngularVelo * angularVelo2RPM);
  if (std::isnan(rpm)) {
    Log::Warning("Drivetrain of " + gameObject().name() +
                 ": engine speed is not a number; reset to 0");
    engineAngularVelo = 0;
    rpm = 0;
  }
}

}  // namespace fp
