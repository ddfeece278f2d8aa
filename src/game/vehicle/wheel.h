#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/vehicle/car_dynamics.h"

#include <array>
#include <cstdint>

namespace fp {

class Controller;
class Drivetrain;
class GameObject;
class Rigidbody;
class VehicleController;
struct RaycastHit;

enum class WheelPos { FRONT_LEFT = 0, FRONT_RIGHT = 1, REAR_LEFT = 2, REAR_RIGHT = 3 };

// Default tyre coefficients of the 1989 Magic Formula: `b` longitudinal (b0..b10),
// `a` lateral (a0..a14), `c` aligning (c0..c17, kept for the tyre data; no force uses them).
inline constexpr std::array<float, 11> kDefaultTireB{1.5f, -80,    1950,    23.3f,  390,  0.05f,
                                                     0,    0.055f, -0.024f, 0.014f, 0.26f};
inline constexpr std::array<float, 15> kDefaultTireA{1.5f,   -40,    1600,   2600,   8.7f,
                                                     0.014f, -0.24f, 1.0f,   -0.03f, -0.0013f,
                                                     -0.06f, -8.5f,  -0.29f, 17.8f,  -2.4f};
inline constexpr std::array<float, 18> kDefaultTireC{
    2.2f,  -3.9f,  -3.9f,  -1.26f,   -8.2f,  0.025f, 0,       0.044f, -0.58f,
    0.18f, 0.043f, 0.048f, -0.0035f, -0.18f, 0.14f,  -1.029f, 0.27f,  -1.1f};

// A cheap stand-in for atan with the same ends (+-pi/2) and slope 1 at 0.
float PA(float x);

// Longitudinal tyre force, N, of the 1989 Magic Formula with PA in place of atan:
// load in kN, slip ratio in percent, `grip` scales the peak. 0 when the peak is 0.
float LongitudinalTireForce(const std::array<float, 11>& b, float Fz_kN, float slip_percent,
                            float grip);
// Lateral tyre force, N, of the 1989 Magic Formula (with atan): load in kN, slip
// angle and camber in degrees, `grip` scales the peak. 0 when the peak is 0.
float LateralTireForce(const std::array<float, 15>& a, float Fz_kN, float slip_angle_deg,
                       float camber_deg, float grip);

// The sideways push of a wheel in the pull, N along world x: brake-steering that
// starts at 2 m/s and grows with speed up to 32 m/s, plus the pull's drift
// num2 x v (num2 x v^2 below 1 m/s). v is the vehicle's speed, m/s.
float SidewaysForce(float v, float brake_left, float brake_right, float steering_multiplier,
                    float num2);

// Damper force, N, at closing speed u (m/s, positive in bump): linear up to the
// transition speed t, then the fast band's lower rate.
float DamperForce(float u, float bumpRate, float reboundRate, float fastBumpFactor,
                  float fastReboundFactor, float t);

// The damper's rate, N s/m, at closing speed u: the slope of DamperForce there.
float DamperRate(float u, float bumpRate, float reboundRate, float fastBumpFactor,
                 float fastReboundFactor, float t);

// Divisor of a rear wheel's new slip angle: between `factor` (previous slip angle
// 0) and 1 (previous slip angle at half the ideal slip angle and beyond).
float RearSlipDivisor(float previous_slip_angle, float ideal_slip_angle, float factor);

// Tyre stiffnesses from size and pressure.
struct TireStiffness {
  float sidewallHeight = 0;             // m
  float verticalTireStiffness = 0;      // N/m
  float tireDampingRate = 0;            // N s/m
  float lateralTireStiffness = 0;       // N/m
  float longitudinalTireStiffness = 0;  // N/m
};
// radius, rim_radius and width in m, mass in kg, pressures in kPa.
TireStiffness ComputeTireStiffness(float radius, float rim_radius, float width, float mass,
                                   float pressure, float optimal_pressure);

// One wheel of the vehicle, on its own object below the vehicle's body. Every
// physics step it finds the ground with one ray, carries the body on its
// suspension and tyre, spins under drive, brakes and road torque, and pushes the
// body forward with its tyre force and sideways by brake-steering and the pull's
// drift. Forces go to the body at the contact point.
class Wheel : public Component {
 public:
  // ---- Params (the axle's values arrive through CarDynamics.SetWheelsParams)
  float radius = 0.4f;             // unloaded tyre radius, m
  float rimRadius = 0;             // m; 0 becomes 0.735 x radius at start
  float width = 0.25f;             // tyre width, m
  float mass = 50;                 // kg; at least 50 x invFixedTimeStepScalar
  float rotationalInertia = 0;     // kg m^2; at least 0.5 x radius^2 x mass
  float suspensionTravel = 0.2f;   // m
  float suspensionRate = 20000;    // N/m
  float bumpRate = 4000;           // N s/m
  float reboundRate = 4000;        // N s/m
  float fastBumpFactor = 0.3f;     // share of bumpRate above the transition speed
  float fastReboundFactor = 0.3f;  // share of reboundRate above the transition speed
  float pressure = 200;            // tyre pressure, kPa; 0 turns the tyre model off
  float optimalPressure = 200;     // kPa
  float forwardGripFactor = 1;
  float sidewaysGripFactor = 1;
  float brakeFrictionTorque = 1500;   // N m; full brake holds with twice this
  float handbrakeFrictionTorque = 0;  // N m; full handbrake holds with twice this
  float wheelFrictionTorque = 0.5f;   // bearing friction, N m
  float maxSteeringAngle = 0;         // deg at full steering
  float caster = 0;                   // deg
  float camber = 0;                   // deg, negative with the top towards the body
  // Tyre relaxation values; the relaxation lengths are 100 times them, m, with a
  // floor that keeps the slip stable at the step length. 0 without tyre data.
  float longitudinalRelaxation = 0;
  float lateralRelaxation = 0;
  std::array<float, 11> b = kDefaultTireB;
  std::array<float, 15> a = kDefaultTireA;
  std::array<float, 18> c = kDefaultTireC;
  float gripSlip = 0;  // extra grip from slip, added to the surface's grip
  float gripVelo = 0;  // extra grip from speed, added to the surface's grip
  WheelPos wheelPos = WheelPos::FRONT_LEFT;
  int axleWheelsNumber = 2;  // wheels on this wheel's axle
  int axlesNumber = 2;       // axles of the vehicle
  bool tirePuncture = false;
  Ref<GameObject> model;  // the visible wheel, a child of this object

  // ---- Pull
  float wheel_offset_amount = 0;  // extra lift of the wheel model along up, m (the wheelie)
  Ref<Controller> controller;     // the pull; its num2 is the drift
  Ref<VehicleController> vc;      // its steering_multiplier scales brake-steering

  // ---- Links, found when the wheel is created
  Ref<CarDynamics> cardynamics;
  Ref<Drivetrain> drivetrain;
  Ref<Rigidbody> body;

  // ---- Inputs: from the driver input every physics step
  float brake = 0;      // 0..1
  float handbrake = 0;  // 0..1
  float steering = 0;   // -1 (left) .. 1 (right)
  float deltaSteering = 0;
  float brake_left = 0;   // -1..1, rear-left wheel only
  float brake_right = 0;  // -1..1, rear-right wheel only
  // From the drivetrain every physics step
  bool isPowered = false;
  float drivetrainInertia = 0;     // share of the shafts' inertia, kg m^2
  float lockingTorqueImpulse = 0;  // drive and differential lock, N m s

  // ---- State: contact and load
  bool onGroundDown = false;
  float normalForce = 0;  // wheel load, N
  Vector3 groundNormal{0, 1, 0};
  Vector3 hitPoint{0};          // contact point, world, m
  float cos = 1;                // ground normal . wheel up
  float roadDistance = 0;       // ray length to the ground, m
  Vector3 wheelVelo{0};         // body velocity at the wheel, m/s
  float normalVelocity = 0;     // closing speed on the ground, m/s
  float oldNormalVelocity = 0;  // m/s
  float deltaVelocity = 0;      // m/s
  float accel = 0;              // m/s^2
  float nextVelocity = 0;       // m/s
  float compression = 0;        // 0 (extended) .. suspensionTravel, m
  float nextCompression = 0;    // m
  float overTravel = 0;         // compression beyond the travel, m (negative within it)
  float springLength = 0;       // m
  float springForce = 0;        // N
  float damperForce = 0;        // N
  float antiRollBarForce = 0;   // N, written by CarDynamics
  float suspensionForce = 0;    // N
  float bumpStopForce = 0;      // N

  // ---- State: tyre
  float radiusLoaded = 0;    // m
  float sidewallHeight = 0;  // m
  float gripPressure = 1;
  float pressureFactor = 1;
  bool rimScraping = false;
  float tireDeflection = 0;             // m
  float deflectionVelocity = 0;         // m/s
  float tireForce = 0;                  // N
  float verticalTireStiffness = 0;      // N/m
  float tireDampingRate = 0;            // N s/m
  float lateralTireStiffness = 0;       // N/m
  float longitudinalTireStiffness = 0;  // N/m

  // ---- State: surface (from the vehicle's surface entries)
  float grip = 1;
  float rollingFrictionCoefficient = 0.018f;
  float staticFrictionCoefficient = 1;
  bool isSkidSmoke = true;
  bool isSkidMark = true;
  bool isDirty = false;  // once set, the wheel keeps its surface values
  SurfaceType surfaceType = SurfaceType::track;

  // ---- State: spin, slip and forces
  float velo = 0;                    // vehicle speed, km/h
  float angularVelocity = 0;         // rad/s, positive rolling forward
  float totalFrictionTorque = 0;     // N m
  float totalRotationalInertia = 0;  // kg m^2
  float frictionAngularDelta = 0;    // spin friction takes in one step, rad/s
  float roadTorqueImpulse = 0;       // N m s
  float wheelImpulse = 0;            // to the drivetrain, N m s
  float wheelTireVelo = 0;           // tread speed, m/s
  float wheelRoadVelo = 0;           // ground speed along the heading, m/s
  float wheelRoadVeloLat = 0;        // ground speed along the side axis, m/s
  float absRoadVelo = 0;             // m/s
  float differentialSlipRatio = 0;
  float tanSlipAngle = 0;
  float slipRatio = 0;           // -1.5..1.5
  float idealSlipRatio = 0.1f;   // slip ratio of peak force
  float slipAngle = 0;           // deg, -45..45
  float idealSlipAngle = 5;      // deg, slip angle of peak force
  float longitudinalSlip = 0;    // slipRatio / idealSlipRatio
  float lateralSlip = 0;         // slipAngle / idealSlipAngle
  float lateralSlipVelo = 0;     // m/s
  float longitunalSlipVelo = 0;  // m/s
  float slipVelo = 0;            // m/s
  float Fx = 0;                  // longitudinal tyre force, N
  // How the tyre's grip resists a change of spin within one step, as an inertia, kg m^2:
  // the drive side adds it to its own so that a stiff tyre cannot swing it.
  float tireSpinInertia = 0;
  float Fy = 0;                 // lateral tyre force, N
  Vector3 roadForce{0};         // applied road force, world, N
  Vector3 standstillForce{0};   // standstill hold, world, N
  Vector3 standstillOffset{0};  // how far the held tyre has been pushed from its spot, m
  float wheelRotation = 0;      // accumulated spin of the model, deg
  // Energy the spin's friction has taken since the wheel was built, J: bearings and brakes,
  // and rolling resistance (the share of the friction torque the load's rolling makes).
  double frictionWork = 0, rollingWork = 0;
  uint32_t layerMask = 0;  // what the ground ray sees

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  // Books a friction impulse (N m s, against the spin) taken at a mean spin (rad/s).
  void BookFriction(float impulse, float spin);

  // Sizes and minimums that the tyre needs; run at start and by SetWheelsParams.
  void ApplyMinimums();
  // Tyre stiffness from size and pressure (CarDynamics.SetWheelsParams).
  void SetTireStiffness();
  // The tyre's answer to a change of spin made after its step (the drive side's, rad/s):
  // slip and force follow, and with push_body the extra force goes to the body.
  void TireResponse(float spin_change, float dt, bool push_body);

  // Surface values from the vehicle's entries for the ground material under the
  // wheel; does nothing once the wheel has taken a dirty entry.
  void LookUpSurface(const PhysicMaterial* ground);

 private:
  void Step(float dt);
  void Airborne();
  void WheelLoad(const RaycastHit& hit, float dt);
  void TireStep(float dt);
  void Spin(float dt);
  float CombinedFx(float slip_ratio) const;
  void StandstillHold(float dt);
  void ApplyPullForce();
  void UpdateIdealSlip(float Fz_kN, float forward_grip, float sideways_grip);
  void BuildIdealSlipTables();
  float FixedScalar() const;
  float InvFixedScalar() const;

  Vector3 heading_{0, 0, 1};  // ground-projected heading, world
  Vector3 side_{1, 0, 0};     // ground-projected side axis, world
  bool minimums_applied_ = false;
  bool left_side_ = true;
  // Peak slip by load, 0..20 kN in 1 kN steps, at grip 1.
  std::array<float, 21> ideal_slip_ratio_table_{};
  std::array<float, 21> ideal_slip_angle_table_{};
  bool tables_built_ = false;
  // This step's tyre state for CombinedFx and TireResponse.
  float forward_grip_ = 0;
  float curve_load_ = 0;
  float slip_per_spin_ = 0;  // change of slip ratio per rad/s of spin
  float fx_per_slip_ = 0;    // d Fx / d slip ratio, N
};

}  // namespace fp
