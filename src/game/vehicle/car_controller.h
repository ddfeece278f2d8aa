#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string_view>
#include <vector>

namespace fp {

class Axles;
class CarDynamics;
class Controller;
class Drivetrain;
class GameObject;
class Rigidbody;
class Transform;
class UISlider;
class Wheel;

// The driver's input as the vehicle uses it: raw pedals, steering, starter and
// gear requests each frame, smoothed and limited by the driving aids each physics
// step, then handed to the drivetrain and the wheels.
//
// Pedal convention: clutchInput 1 is the pedal on the floor (clutch free), 0 the
// pedal up (clutch engaged). The clutch touch slider shows 1 - clutchInput.
//
// A bare CarController has no input source of its own and runs no steps: it is
// the record the pull and the engine read, written by whoever drives the vehicle.
// The variants (AxisCarController, MobileCarController) supply GetInput and run
// FrameStep every frame and PhysicsStep every physics step.
class CarController : public Component {
 public:
  // How the clutch keys work with a manual clutch. proportional: one key raises the pedal and
  // one lowers it while held, and it stays where they leave it; a third holds it on the floor
  // while held. hold_to_raise: the one clutch key raises the pedal while held and the pedal
  // drops to the floor the moment it is let go.
  enum class ClutchKeyMode { proportional = 0, hold_to_raise = 1 };

  // What the clutch controls say this frame.
  struct ClutchKeys {
    bool raise = false;  // the raise key is held
    bool lower = false;  // the lower key is held
    bool dip = false;    // the pedal is held on the floor
    float wheel = 0;     // mouse wheel notches, away from the player positive (raises)
  };

  Ref<Controller> controller;   // the pull of the track scene; its sliders and status
  bool touch_clutch = false;    // the clutch pedal comes from the clutch slider
  bool touch_throttle = false;  // the throttle from the throttle slider, steering from tilt
  float auto_clutch_pos = 0;    // 0..1, pedal travel while the automatic clutch engages
  float key_clutch_pos = 0;     // 0..1, pedal travel the clutch keys, wheel and mouse have set
  ClutchKeyMode clutch_key_mode = ClutchKeyMode::proportional;
  // The pull screen's pedal sliders are shown beside the keys (a desktop with a mouse): a
  // dragged clutch slider sets the pedal, the throttle slider adds to the throttle keys.
  bool desktop_sliders = false;
  // A gear asked for while the pedal is up: the pedal is held down until the gearbox takes
  // it, or until the dip runs out.
  int dip_gear = -1;
  float dip_timer = 0;  // s left of the dip

  // Raw driver values, rewritten by every frame's input step.
  float throttleInput = 0;   // 0..1
  float brakeInput = 0;      // 0..1
  float steerInput = 0;      // -1 (left) .. 1 (right)
  float handbrakeInput = 0;  // 0..1
  float clutchInput = 0;     // 0 pedal up .. 1 pedal down
  bool startEngineInput = false;

  // Smoothed values the vehicle uses.
  float throttle = 0;  // 0..1
  float brake = 0;     // 0..1
  float steering = 0;  // -1..1
  float oldSteering = 0;
  float deltaSteering = 0;  // change of steering over the last physics step
  float steeringVelo = 0;   // steering change made by the assistance in the last step
  // Per-side brake from steering, -1..1; only the sideways force of the rear wheels uses it.
  float brake_left = 0;
  float brake_right = 0;

  float maxSteer = 1;              // steering limit of the assistance, 0..1
  float maxThrottle = 1;           // throttle limit of the aids in forward gears, 0..1
  float maxThrottleInReverse = 1;  // throttle limit in neutral and reverse gears, 0..1

  bool smoothInput = true;
  float throttleTime = 0.1f;           // s from 0 to full throttle
  float throttleReleaseTime = 0.1f;    // s from full throttle to 0
  float brakesTime = 0.1f;             // s from 0 to full brake
  float brakesReleaseTime = 0.1f;      // s from full brake to 0
  float steerTime = 0.1f;              // s per unit of steering towards the input
  float steerReleaseTime = 0.1f;       // s per unit of steering back to the centre
  float veloSteerTime = 0.05f;         // extra s per unit of steering for each m/s of speed
  float veloSteerReleaseTime = 0.05f;  // the same on the way back to the centre
  float steerCorrectionFactor = 0;     // speed-up of the steering while counter-steering

  bool steerAssistance = true;
  float SteerAssistanceMinVelocity = 20;  // km/h
  float steerTimer = 0;                   // s the assistance has been phasing in, up to 1

  bool TCS = true;
  float TCSAllowedSlip = 0;
  float TCSMinVelocity = 20;  // km/h
  float externalTCSThreshold = 0;
  bool TCSTriggered = false;

  bool ABS = true;
  float ABSAllowedSlip = 0;
  float ABSMinVelocity = 20;  // km/h
  bool ABSTriggered = false;

  bool ESP = true;
  float ESPStrength = 2;
  float ESPMinVelocity = 35;  // km/h
  bool ESPTriggered = false;

  bool counterSteering = false;  // steering against a rear-wheel slide
  bool reverse = false;          // automatic reverse is engaged: brake and throttle swap
  bool brakeKey = false;         // brake input above 0
  bool accelKey = false;         // throttle input above 0
  float velo = 0;                // forward speed, m/s
  float veloKmh = 0;             // forward speed, km/h

  Ref<Rigidbody> body;
  Ref<Drivetrain> drivetrain;
  Ref<CarDynamics> cardynamics;
  Ref<Axles> axles;
  std::vector<Wheel*> allWheels;  // every wheel of the axle set, listed at start
  Transform* myTransform = nullptr;

  // Finds the pull controller (tag "Controller") and the vehicle's parts.
  void Start() override;

  // Fills the raw values. targetGear comes in as 0 and leaves as the gear index
  // the driver asks for. A bare CarController leaves everything as it is.
  virtual void GetInput(float& throttleInput, float& brakeInput, float& steerInput,
                        float& handbrakeInput, float& clutchInput, bool& startEngineInput,
                        int& targetGear);

  // The input step, once a frame; frame_time in s.
  void FrameStep(float frame_time);
  // Smoothing, aids and hand-over to the drivetrain and wheels; dt in s.
  void PhysicsStep(float dt);

 protected:
  // Raw value of the clutch key axis; held when above 0.5.
  virtual float ClutchKeyValue() const;
  // The raise key (as ClutchKeyValue), the lower and dip keys and the wheel.
  virtual ClutchKeys ReadClutchKeys() const;

 private:
  void ClutchPedal(float frame_time);
  void ProportionalPedal(float frame_time, const UISlider* slider);
  void DesktopThrottle();
  void DipForShift(int& targetGear, float frame_time);

  float slider_written_ = -1;  // the clutch slider's value as this component last set it
  void PullGate();
  void GearRequests(int targetGear);
  void CounterSteering();
  void Smoothing(float dt);
  void SteerAssistance(float dt);
  void TractionControl(bool on_ground);
  void StabilityControl(bool on_ground);
  void AntiLockBrakes(bool on_ground);
  void ThrottleLimit();
  void HandOver();
  float GearRatio() const;  // ratio of the current gear, 0 without a valid gear
};

// Chooses who drives the vehicle, by the kind named in its description:
//   "axis", "mobile": that variant is added if missing, enabled, made the
//       drivetrain's driver input, and the other variant is disabled;
//   "external": the drivetrain's and every variant's throttle drop to 0 and all
//       variants are disabled (someone else drives);
//   "mouse" and any other name change nothing (this game has no mouse variant).
// Returns the variant that drives the vehicle afterwards, or nullptr when none does;
// CarDynamics.SetController hands it to the dashboard and the sound.
CarController* SelectInputVariant(GameObject& vehicle, std::string_view kind);

}  // namespace fp
