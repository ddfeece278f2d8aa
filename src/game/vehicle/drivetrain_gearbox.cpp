// The drivetrain's second half: clutch, gears, automatic clutch and gearbox,
// and the drive from the gearbox through the differential to the powered wheels.
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "game/common/blend.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fp {

namespace {

// Slower than this the automatic gearbox shifts down straight into first, m/s.
constexpr float kDownToFirstSpeed = 3;
// The automatic gearbox shifts only while the clutch slips by less than this, rad/s.
constexpr float kShiftSlipLimit = 50;
// Largest reaction torque the engine puts on the body while it runs free, N m.
constexpr float kMaxReactionTorque = 2000;

}  // namespace

float Drivetrain::GearRatio(int index) const {
  if (index < 0 || index >= static_cast<int>(gearRatios.size())) return 0;
  return gearRatios[index];
}

int Drivetrain::PullingGear(bool clutch_slipped_by_driver) const {
  const int top = static_cast<int>(gearRatios.size()) - 1;
  return clutch_slipped_by_driver && first > 0 && top >= first ? top : first;
}

// ---------------------------------------------------------------- set-up ----

void Drivetrain::SetUpGearbox() {
  if (shiftUpRPM == 0) shiftUpRPM = maxPowerRPM;
  bool found = false;
  for (int i = 0; i < static_cast<int>(gearRatios.size()); ++i) {
    if (gearRatios[i] == 0) {  // the last zero wins
      neutral = i;
      firstReverse = i - 1;
      first = i + 1;
      found = true;
    }
  }
  if (!found) {
    Log::Error(
        "Neutral gear (a gear with value 0) is missing in gearRatios array. Neutral gear is "
        "mandatory (" +
        gameObject().name() + ")");
  }
  if (gear < 0 || gear >= static_cast<int>(gearRatios.size())) {
    Log::Error("Drivetrain of " + gameObject().name() + ": gear " + std::to_string(gear) +
               " is not in gearRatios; the drive stays disconnected");
  }
  SetTransmission(transmission);
  if (clutch->maxTorque == 0) CalcClutchTorque();
  if (shiftTime == 0) shiftTime = 0.5f;
}

void Drivetrain::TakeRearWheels() {
  poweredWheels.clear();
  drivetrainFraction = 0;
  if (!axles) return;
  for (Wheel* w : {axles->rearAxle.leftWheel, axles->rearAxle.rightWheel})
    if (w) poweredWheels.push_back(w);
  if (!poweredWheels.empty()) drivetrainFraction = 1.0f / static_cast<float>(poweredWheels.size());
}

void Drivetrain::SetTransmission(Transmissions layout) {
  transmission = layout;
  poweredWheels.clear();
  drivetrainFraction = 0;
  if (!axles) return;
  for (Wheel* w : axles->allWheels) {
    if (!w) continue;
    w->isPowered = false;
    w->lockingTorqueImpulse = 0;
    w->drivetrainInertia = 0;
  }
  auto power = [this](Axle& axle) {
    for (Wheel* w : {axle.leftWheel, axle.rightWheel}) {
      if (!w) continue;
      w->isPowered = true;
      poweredWheels.push_back(w);
    }
  };
  switch (layout) {
    case Transmissions::RWD:
    case Transmissions::FWD: {
      const bool rear = layout == Transmissions::RWD;
      axles->frontAxle.powered = !rear;
      axles->rearAxle.powered = rear;
      for (Axle& a : axles->otherAxles) a.powered = false;
      power(rear ? axles->rearAxle : axles->frontAxle);
      break;
    }
    case Transmissions::AWD:
      axles->frontAxle.powered = axles->rearAxle.powered = true;
      for (Axle& a : axles->otherAxles) a.powered = true;
      for (Wheel* w : axles->allWheels) {
        if (!w) continue;
        w->isPowered = true;
        poweredWheels.push_back(w);
      }
      break;
    case Transmissions::XWD:
      // The axles' own flags choose; front and rear first, then the others.
      if (axles->frontAxle.powered) power(axles->frontAxle);
      if (axles->rearAxle.powered) power(axles->rearAxle);
      for (Axle& a : axles->otherAxles)
        if (a.powered) power(a);
      break;
  }
  if (!poweredWheels.empty()) drivetrainFraction = 1.0f / static_cast<float>(poweredWheels.size());
}

void Drivetrain::CalcClutchTorque() {
  // Rounds halves to the even integer (the default rounding mode).
  clutchMaxTorque = std::nearbyint(maxNetTorque * 1.6f) * powerMultiplier;
  if (clutch) clutch->maxTorque = clutchMaxTorque;
}

float Drivetrain::CalcRPMAtSpeedInLastGear(float speed) const {
  if (speed <= 0 || gearRatios.empty() || !axles || !axles->frontAxle.leftWheel) return 0;
  const float last = std::fabs(gearRatios.back()) * finalDriveRatio;
  const float r = axles->frontAxle.leftWheel->radius;
  if (last == 0 || r <= 0) return 0;
  return speed / (2 * r * 0.1885f / last);
}

bool Drivetrain::OnGround() const {
  for (const Wheel* w : poweredWheels)
    if (w->onGroundDown) return true;
  return false;
}

// ----------------------------------------------------------------- clutch ----

void Drivetrain::SetClutchPositions(float value) {
  clutchPosition = value;
  if (clutch) clutch->SetClutchPosition(value);
}

void Drivetrain::DisengageClutch() {
  SetClutchPositions(0);
}

void Drivetrain::EngageClutch() {
  const float dt = Time::fixedDeltaTime;
  engaging = true;
  float direction = 1;
  if (rpm >= 0.5f * maxPowerRPM) {
    clutchEngageSpeed = 0.1f;
  } else {
    // The harder the drive side drags the engine, the slower the clutch comes in;
    // it backs off while it drags a working engine down.
    float drag_share = clutchDragImpulse / netTorqueImpulse;
    if (std::isnan(drag_share)) drag_share = 1;  // no torque and no drag: the slowest rate
    clutchEngageSpeed = std::clamp(drag_share, 2 * dt, 1.0f);
    if (clutchDragImpulse >= netTorqueImpulse && netTorque >= 1) direction = -1;
  }
  const float d = throttle > idlethrottle ? throttle : 1;
  clutchPosition = std::clamp(clutchPosition + d * direction * dt / clutchEngageSpeed, 0.0f, 1.0f);
  if (clutch) clutch->SetClutchPosition(clutchPosition);
  if (clutchPosition == 1) {
    engaging = false;
    changingGear = false;
  }
}

void Drivetrain::UpdateAutoClutch() {
  const CarController* input = carController.get();
  const float clutch_input = input ? input->clutchInput : 0;
  const float handbrake = input ? input->handbrakeInput : 0;
  if ((rpm >= engageRPM || engaging) && clutch_input == 0 && clutch->GetClutchPosition() != 1 &&
      handbrake == 0 && ratio != 0) {
    EngageClutch();
  }
  if (rpm <= disengageRPM && !engaging) SetClutchPositions(0);
}

// ------------------------------------------------------------------ gears ----

void Drivetrain::Shift(int m_gear) {
  if (m_gear < 0 || m_gear >= static_cast<int>(gearRatios.size()) || changingGear) return;
  if (!autoClutch && (!clutch || clutch->GetClutchPosition() != 0)) return;  // pedal not down
  soundPlayed = false;
  changingGear = true;
  nextGear = m_gear;
  shiftImmediately = m_gear == neutral ||
                     (gear == neutral && (m_gear == first || m_gear == firstReverse)) || shifter;
}

// A timed change frees the clutch, is in neutral from a third of shiftTime and in
// the new gear from two thirds; it ends at shiftTime, or, with the automatic clutch
// about to take up a revving engine, once that clutch is fully in.
void Drivetrain::DoGearShifting() {
  if (shiftImmediately) {
    gear = nextGear;
    if (gear != neutral) shiftTriggered = true;
    changingGear = false;
    return;
  }
  if (automatic && throttle > 1.1f * idlethrottle) return;  // waits for the throttle to close
  const float time = Time::time;
  if (lastShiftTime == 0) lastShiftTime = time;
  shiftTimer = (time - lastShiftTime) / shiftTime;
  if (shiftTimer < 1) SetClutchPositions(0);
  if (shiftTimer >= 0.33f) gear = neutral;
  if (shiftTimer >= 0.66f) {
    gear = nextGear;
    if (!soundPlayed) shiftTriggered = true;
  }
  if (shiftTimer >= 1) {
    const bool clutch_to_engage = autoClutch && rpm >= engageRPM && ClutchInput() == 0;
    if (!clutch_to_engage) changingGear = false;
  }
}

void Drivetrain::UpdateAutomaticGearbox(float time) {
  autoClutch = true;
  if (!CanShiftAgain) {
    TimeToShiftAgain = Clamp01((time - ShiftDelay) / (1.5f * shiftTime));
    if (TimeToShiftAgain >= 1) CanShiftAgain = true;
  }
  if (changingGear) return;
  const float position = clutch->GetClutchPosition();
  const int last = static_cast<int>(gearRatios.size()) - 1;
  if (rpm >= shiftUpRPM) {
    // |slipRatio / idealSlipRatio| <= 1 without the division.
    const bool gripping = std::fabs(slipRatio) <= std::fabs(idealSlipRatio);
    if (gear >= 0 && gear < last && gripping && position != 0 &&
        clutch->speedDiff < kShiftSlipLimit && !engaging) {
      if (CanShiftAgain && OnGround()) Shift(ratio > 0 ? gear + 1 : gear - 1);
      CanShiftAgain = false;  // a blocked up-shift restarts the pause too
      ShiftDelay = time;
    }
  } else if (rpm <= shiftDownRPM) {
    if (gear != first && gear != firstReverse && gear != neutral && gear >= 1 && gear <= last &&
        position != 0 && std::fabs(clutch->speedDiff) < kShiftSlipLimit && !engaging &&
        CanShiftAgain && OnGround()) {
      if (velo < kDownToFirstSpeed) {
        Shift(first);
      } else {
        Shift(ratio > 0 ? gear - 1 : gear + 1);
      }
      CanShiftAgain = false;
      ShiftDelay = time;
    }
  }
}

// ------------------------------------------------------------------ drive ----

void Drivetrain::SumPoweredWheels() {
  wheelImpulse = 0;
  rotationalInertia = 0;
  wheelTireVelo = 0;
  wheel_angular_velo_ = 0;
  for (const Wheel* w : poweredWheels) {
    wheelImpulse += w->wheelImpulse;
    rotationalInertia += w->rotationalInertia;
    wheelTireVelo += w->wheelTireVelo;
    wheel_angular_velo_ += w->angularVelocity;
  }
  wheelTireVelo *= drivetrainFraction;
  wheel_angular_velo_ *= drivetrainFraction;
  // A stopped engine that the starter did not turn last step holds the drive still.
  if (rpm < 20 && startTorque == 0) {
    differentialSpeed = 0;
    wheelImpulse = 0;
  }
  clutchSpeed = differentialSpeed * ratio;
}

// The engine's speed at the end of the step with this torque impulse (N m s) on it, the clutch
// passing what it passes; leaves that impulse in clutchDragImpulse.
float Drivetrain::EngineSpeedAfter(float torque_impulse, float engine_inertia,
                                   float drive_inertia) {
  const bool free = ratio == 0 || clutch->GetClutchPosition() == 0;
  clutchDragImpulse =
      free ? 0
           : clutch->GetDragImpulse(engineAngularVelo, clutchSpeed, engine_inertia, drive_inertia,
                                    ratio, wheelImpulse, torque_impulse);
  return engineAngularVelo + (torque_impulse - clutchDragImpulse) / engine_inertia;
}

// The governor meters the fuel by the speed the engine ends the step at. Its torque falls
// steeply inside the band (a limiter's is a few per cent of max_rpm), far too steeply to be
// taken from the speed at the start of the step: a light engine would leap across the band
// and back on every step. Fuel against end speed is a line inside the band and constant
// outside it, and the end speed grows with the fuel, so the step is solved on the line first
// (its fall taken as added inertia, full / width times the step); an answer off the band is
// solved again at full or at no fuel.
void Drivetrain::Govern(float dt, float engine_inertia, float drive_inertia) {
  governorShare = 1;
  revLimiterTriggered = false;
  if (!revLimiter || full_torque_ <= 0 || asked_share_ <= 0) return;
  const float width = std::max(governorBand, 1e-4f) * maxRPM * RPM2angularVelo;  // rad/s
  const float top = maxRPM * RPM2angularVelo;
  auto governed = [&](float speed) { return (top - std::fabs(speed)) / width; };
  if (governed(EngineSpeedAfter(netTorqueImpulse, engine_inertia, drive_inertia)) >= asked_share_)
    return;                                      // the pedal's fuel does not reach the band
  const float stiffness = full_torque_ / width;  // N m per rad/s
  const float start_share = governed(engineAngularVelo);
  const float on_line = netTorqueImpulse - full_torque_ * (asked_share_ - start_share) * dt;
  const float end = EngineSpeedAfter(on_line, engine_inertia + stiffness * dt, drive_inertia);
  const float share = std::clamp(governed(end), 0.0f, asked_share_);
  revLimiterTriggered = true;
  governorShare = share / asked_share_;
  torque = full_torque_ * share;
  netTorque -= full_torque_ * (asked_share_ - share);
  netTorqueImpulse -= full_torque_ * (asked_share_ - share) * dt;
}

void Drivetrain::Couple(float dt) {
  const float scale = powerMultiplier * externalMultiplier;
  const float engine_inertia = engineInertia * scale;  // kg m^2
  const float shaft_inertia = drivetrainInertia * scale;
  // The tyres' grip answers a change of the drive side's speed within the step; taken
  // as inertia, it keeps a light drive side on stiff tyres from swinging.
  float tyre_inertia = 0;
  for (const Wheel* w : poweredWheels) tyre_inertia += w->tireSpinInertia;
  const float drive_inertia = shaft_inertia + rotationalInertia + tyre_inertia;
  const float position = clutch->GetClutchPosition();

  if (engine_inertia > 0) Govern(dt, engine_inertia, drive_inertia);
  if (ratio == 0 || position == 0) {
    // The engine runs free: the drive side follows the wheels, and the engine's
    // own torque rocks the body about the crankshaft.
    clutchDragImpulse = 0;
    differentialSpeed = wheel_angular_velo_;
    if (autoClutch) SetClutchPositions(0);
    const float reaction = std::min(std::fabs(netTorque), kMaxReactionTorque);
    const float sign = netTorque > 0 ? 1.0f : (netTorque < 0 ? -1.0f : 0.0f);
    if (reaction != 0) body->AddRelativeTorque(-engineOrientation * (reaction * sign));
  } else {
    clutchDragImpulse =
        clutch->GetDragImpulse(engineAngularVelo, clutchSpeed, engine_inertia, drive_inertia, ratio,
                               wheelImpulse, netTorqueImpulse);
  }
  const float engine_before = engineAngularVelo, drive_before = differentialSpeed;
  if (engine_inertia > 0)
    engineAngularVelo += (netTorqueImpulse - clutchDragImpulse) / engine_inertia;
  if (!std::isfinite(engineAngularVelo)) engineAngularVelo = 0;
  if (drive_inertia > 0)
    differentialSpeed += (wheelImpulse + clutchDragImpulse * ratio) / drive_inertia;
  if (!std::isfinite(differentialSpeed)) differentialSpeed = 0;
  // Work at the step's mean speeds: the engine's torque on its crankshaft, and the clutch's
  // impulse times the speed by which its two sides slip.
  const float engine_mean = 0.5f * (engine_before + engineAngularVelo);
  const float drive_mean = 0.5f * (drive_before + differentialSpeed);
  engineWork += static_cast<double>(netTorqueImpulse) * engine_mean;
  deliveredPower = dt > 0 ? KW2CV * 0.001f * netTorqueImpulse / dt * engine_mean : 0;
  clutchSlipWork += static_cast<double>(clutchDragImpulse) * (engine_mean - ratio * drive_mean);
  DriveWheels(dt);
}

void Drivetrain::DriveWheels(float dt) {
  slipRatio = 0;
  idealSlipRatio = 0;
  const float drive_change = differentialSpeed - wheel_angular_velo_;
  const float shaft_inertia = drivetrainInertia * powerMultiplier * externalMultiplier;
  const float position = clutch->GetClutchPosition();
  for (Wheel* w : poweredWheels) {
    // The differential pulls each wheel towards the mean speed of the driven wheels.
    lockingTorqueImpulse =
        (wheel_angular_velo_ - w->angularVelocity) * differentialLockCoefficient * dt;
    w->lockingTorqueImpulse = lockingTorqueImpulse;
    w->angularVelocity += drive_change;
    w->TireResponse(drive_change, dt, true);
    w->drivetrainInertia = ratio * ratio * drivetrainFraction * position * shaft_inertia;
    slipRatio += w->slipRatio * drivetrainFraction;
    idealSlipRatio += w->idealSlipRatio * drivetrainFraction;
  }
}

}  // namespace fp
