#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/vehicle/clutch.h"

#include <array>
#include <memory>
#include <vector>

namespace fp {

class Axles;
class CarController;
class GameObject;
class Rigidbody;
class Wheel;

// Which wheels the engine drives. XWD drives the front and rear axle and every
// other axle already marked powered.
enum class Transmissions { RWD = 0, FWD = 1, AWD = 2, XWD = 3 };

// A fuel tank of the vehicle. The engine runs while any tank holds fuel and
// draws what it burns from the first tank that is not empty.
class FuelTank : public Component {
 public:
  float tankCapacity = 50;  // l
  float currentFuel = 50;   // l
};

// Stands for a loader that fills the engine's values from a setup file; the
// engine waits with its start-up while an enabled loader is busy.
class SetupLoader : public Component {
 public:
  bool loadingSetup = false;
};

// The vehicle's engine, clutch, gearbox and drive to the powered wheels, run
// once per physics step. The pull reads its engine speed, road speed,
// throttle, heat and boost; the driver input writes `throttle`, `startEngine`
// and the clutch position and requests gears through Shift.
//
// Speeds of the engine in rpm, angular velocities in rad/s, torques in N m,
// impulses in N m s, power in metric horsepower (CV), boost in psi, heat on a
// plain 0..10 scale.
class Drivetrain : public Component {
 public:
  static constexpr float angularVelo2RPM = 9.549296f;
  static constexpr float RPM2angularVelo = 0.10471976f;
  static constexpr float KW2CV = 1.359f;
  static constexpr float CV2KW = 0.7358f;

  // ---- Engine params
  float maxPower = 210;       // peak power, CV; follows boost on a turbo vehicle
  float maxPowerRPM = 5000;   // engine speed of peak power, rpm
  float maxTorque = 360;      // peak torque, N m; follows boost on a turbo vehicle
  float maxTorqueRPM = 2500;  // engine speed of peak torque, rpm
  float minRPM = 1000;        // idle speed, rpm
  float maxRPM = 6000;        // highest engine speed, rpm
  bool canStall = false;      // may fall below idle and stop
  // A governor (or a limiter) takes the fuel away over the last `governorBand` of maxRPM:
  // full fuel up to maxRPM (1 - governorBand), none at maxRPM. It never touches the pedal.
  bool revLimiter = false;
  float governorBand = 0.08f;       // share of maxRPM; a diesel's droop is wide, a limiter's narrow
  float engineInertia = 0.3f;       // kg m^2
  float drivetrainInertia = 0.02f;  // shafts between clutch and wheels, kg m^2
  float engineFrictionFactor = 0.25f;
  Vector3 engineOrientation{0, 0, 1};  // crankshaft axis in the vehicle's frame
  float powerMultiplier = 1;           // scales torque, friction, clutch capacity and inertias
  float externalMultiplier = 1;        // further scale of the inertias
  bool engineTorqueFromFile = false;   // use torqueRPMValues instead of the built-in curve
  std::vector<std::array<float, 2>> torqueRPMValues;  // rows of {rpm, N m}, ascending rpm
  int torqueRPMValuesLen = 0;                         // rows in use
  std::vector<Ref<GameObject>> flaps;  // parts turned about their x axis with engine speed

  // ---- Heat and boost params
  float engine_temp = 0;              // heat, 0..10
  float engine_temp_multiplier = 1;   // heat rate; set by the vehicle kind at start
  float turbo_psi = 0;                // current boost, psi
  float max_psi = 0;                  // highest boost, psi; above 0 with a turbo or supercharger
  float turbo_power_percentage = 0;   // share of maxPower only boost delivers, %
  float turbo_torque_percentage = 0;  // share of maxTorque only boost delivers, %
  bool has_turbo = false;             // exhaust-driven boost, built by heat and clutch
  bool has_supercharger = false;      // engine-driven boost, follows engine speed
  bool is_diesel_truck = false;
  bool is_alchohol_tractor = false;
  float original_max_power = 0, original_max_torque = 0;  // CV, N m as loaded
  float new_max_power = 0, new_max_torque = 0;            // CV, N m without boost
  float turbo_power = 0, turbo_torque = 0;                // CV, N m added at full boost

  // ---- Fuel params
  float fuelConsumptionAtCostantSpeed = 4.3f;  // l per 100 km at fuelConsumptionSpeed
  float fuelConsumptionSpeed = 130;            // km/h

  // ---- Gearbox and drive params
  Transmissions transmission = Transmissions::RWD;
  // By gear index: reverse ratios (negative), one neutral (0), then forward ratios.
  std::vector<float> gearRatios{-2.66f, 0, 2.66f, 1.91f, 1.39f, 1.0f, 0.71f};
  int neutral = 1, first = 0, firstReverse = 0;  // gear indices, found at start
  int gear = 1;                                  // current gear index
  float finalDriveRatio = 6.09f;
  float differentialLockCoefficient = 80;  // pull towards equal wheel speeds, N m per rad/s
  bool shifter = false;       // H-pattern shifter: no automatic gearbox, every shift immediate
  bool automatic = true;      // automatic gearbox; implies autoClutch
  bool autoReverse = true;    // brake at standstill selects reverse (driver input)
  float shiftUpRPM = 0;       // rpm; 0 means maxPowerRPM
  float shiftDownRPM = 2000;  // rpm
  float shiftTime = 0.5f;     // s of a timed shift; 0 means 0.5
  bool autoClutch = true;
  float engageRPM = 1500;     // the automatic clutch engages above, rpm
  float disengageRPM = 1000;  // and frees below, rpm

  // ---- Derived at start
  float maxPowerAngVel = 0;                     // rad/s of peak power
  float maxPowerKW = 0;                         // kW
  float maxPowerDriveShaft = 0;                 // CV
  float maxPowerEngineTorque = 0;               // torque at maxPowerRPM, N m; the base of friction
  float maxNetTorque = 0, maxNetTorqueRPM = 0;  // N m, rpm
  float maxNetPower = 0, maxNetPowerRPM = 0;    // CV, rpm
  float originalMaxPower = 0;                   // CV
  float curveFactor = 1;
  float idleNetTorque = 0;           // torque left over friction at idle, N m
  float idlethrottleMinRPMDown = 0;  // idle throttle at idle speed, 0..1
  float P1 = 0, P2 = 0, P3 = 0;      // power polynomial, unused by the step
  float RPMAtSpeedInLastGear = 0;    // rpm at fuelConsumptionSpeed in the last gear
  float secondsToCover100Km = 0;     // s at fuelConsumptionSpeed
  float clutchMaxTorque = 0;         // clutch capacity, N m

  // ---- Inputs, written by the driver input before the step
  float throttle = 0;        // 0..1
  bool startEngine = false;  // starter button held

  // ---- Engine state
  float engineAngularVelo = 0;       // rad/s
  float rpm = 0;                     // |engine speed| before this step's clutch impulse, rpm
  float torque = 0;                  // gross torque, N m
  float frictionTorque = 0;          // N m
  float netTorque = 0;               // N m
  float netTorqueImpulse = 0;        // N m s
  float deliveredPower = 0;          // net power on the crankshaft this step, at the fuel given, CV
  float idlethrottle = 0;            // least throttle the driver input allows, 0..1
  float startThrottle = 0;           // extra throttle for the next step, 0..1
  float startTorque = 0;             // starter torque of the last step, N m
  float nextStartImpulse = 0;        // game time of the next starter pulse, s
  float duration = 0;                // game time the current starter pulse ends, s
  bool revLimiterTriggered = false;  // the governor held back fuel the pedal asked for
  float governorShare = 1;           // share of the asked-for fuel the governor let through, 0..1
  float velo = 0;                    // |forward speed| of the vehicle, m/s
  bool fuel = true;                  // the engine gets fuel
  float currentConsumption = 0;      // l per 100 km
  float istantConsumption = 0;       // l/s
  // Energy since the vehicle was built, J: the work of the engine's net torque (its own
  // friction taken off, the starter's added), what the lifted foot's braking and the hold
  // at idle took from its spin (negative: the hold gave), and what the clutch's slip took.
  double engineWork = 0, engineBrakeWork = 0, clutchSlipWork = 0;

  // ---- Gearbox and drive state
  std::unique_ptr<Clutch> clutch = std::make_unique<Clutch>();
  float clutchPosition = 0;     // the automatic clutch's copy of the position, 0..1
  float clutchEngageSpeed = 0;  // s-like divisor of the automatic engagement rate
  bool engaging = false;        // the automatic clutch is engaging
  bool changingGear = false;
  int nextGear = 0;
  bool shiftImmediately = false;
  float shiftTimer = 0;      // share of shiftTime gone, 0..1 and beyond
  float lastShiftTime = -1;  // game time the timed shift began, s; 0 while none runs
  bool CanShiftAgain = true;
  float TimeToShiftAgain = 0;   // share of the pause between automatic shifts, 0..1
  float ShiftDelay = -1;        // game time of the last automatic shift decision, s
  bool shiftTriggered = false;  // a gear went in: cue for a sound or a display
  bool soundPlayed = false;     // a listener played the cue
  float ratio = 0;              // gearRatios[gear] * finalDriveRatio
  std::vector<Wheel*> poweredWheels;
  float drivetrainFraction = 0;             // 1 / number of powered wheels
  float differentialSpeed = 0;              // drive side at the wheels, rad/s
  float clutchSpeed = 0;                    // drive side at the engine, rad/s
  float clutchDragImpulse = 0;              // passed through the clutch last step, N m s
  float wheelImpulse = 0;                   // sum over the powered wheels, N m s
  float rotationalInertia = 0;              // sum over the powered wheels, kg m^2
  float wheelTireVelo = 0;                  // mean tread speed of the powered wheels, m/s
  float lockingTorqueImpulse = 0;           // last differential locking impulse, N m s
  float slipRatio = 0, idealSlipRatio = 0;  // means over the powered wheels

  // ---- Links, found when the vehicle is created
  Ref<Rigidbody> body;
  Ref<CarController> carController;  // the active driver input
  Ref<SetupLoader> setupLoader;
  Ref<Axles> axles;
  std::vector<Ref<FuelTank>> fuelTanks;
  bool initialised = false;  // the start-up routine has finished; the step runs from then on

  // ---- Engine
  float CalcEngineTorque(float factor, float rpm) const;
  float CalcEngineTorqueInt(float factor, float rpm) const;
  float CalcEngineTorqueExt(float factor, float RPM) const;
  int FindRightPoint(float RPM) const;
  float CalcEngineFrictionTorque(float factor, float rpm) const;
  float CalcEnginePower(float rpm, bool total, float factor) const;
  void CalcengineMaxTorque(float powerMultiplier, bool setMaxTorque);
  void CalcEngineMaxPower(float powerMultiplier, bool setMaxPower);
  void CalcValues(float externalFactor, bool setMaxPower);
  void CalcIdleThrottle();
  void StartEngine();

  // ---- Gearbox and drive
  void Shift(int m_gear);
  void EngageClutch();
  void DisengageClutch();
  void DoGearShifting();
  bool OnGround() const;
  void SetTransmission(Transmissions transmission);
  void CalcClutchTorque();
  float CalcRPMAtSpeedInLastGear(float speed) const;
  // The ratio of a gear index; 0 (as neutral) for an index outside the table.
  float GearRatio(int index) const;
  // The gear index a pull is driven in. A vehicle is geared to pull in its top gear, where the
  // tyres spin as fast as the engine's rating asks at the sled's load; a clutch the driver
  // cannot slip (an automatic one) takes up the drive only in first.
  int PullingGear(bool clutch_slipped_by_driver) const;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void FixedUpdate() override;

 private:
  Routine Initialise();
  void SetUpGearbox();
  void TakeRearWheels();
  void SplitPowerForBoost();

  void UpdateTurbo();
  void UpdateFlaps();
  void UpdateIdleThrottle();
  void UpdateFuel(float dt);
  void UpdateEngineTorque(float dt, float time);
  void LimitEngineSpeed();
  void BookEngineBraking(float speed_before);

  void UpdateAutoClutch();
  void UpdateAutomaticGearbox(float time);
  void SumPoweredWheels();
  void Couple(float dt);
  float EngineSpeedAfter(float torque_impulse, float engine_inertia, float drive_inertia);
  void Govern(float dt, float engine_inertia, float drive_inertia);
  void DriveWheels(float dt);
  void SetClutchPositions(float value);
  float ClutchInput() const;

  float wheel_angular_velo_ = 0;  // mean spin of the powered wheels this step, rad/s
  float full_torque_ = 0;         // the engine's torque at full fuel this step, N m
  float asked_share_ = 0;         // the fuel the pedal (and the starter) asks for, 0..1 and more
  bool boost_usable_ = true;      // false when max_psi is unusable for a boosted engine
  RoutineId start_routine_ = 0;   // the start-up routine, once Start has begun it
};

// Heat after one step of `dt` seconds: it rises at 2.25 x multiplier per second
// above half of max_rpm and falls at multiplier per second below; with the clutch
// pedal on the floor (clutch_input above 0.98) it cannot pass 7.
float NextEngineTemp(float engine_temp, float multiplier, float rpm, float max_rpm,
                     float clutch_input, float dt);

// The governor's share of full fuel at an engine speed, 0..1: 1 up to max_rpm (1 - band),
// falling linearly to 0 at max_rpm and beyond.
float GovernorShare(float rpm, float max_rpm, float band);

// The boost the turbo heads for, psi: nothing up to heat 7, more the hotter the
// engine and the more boost is already built. max_psi must be above 0.
float TurboTarget(float max_psi, float engine_temp, float turbo_psi);

}  // namespace fp
