#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

#include <string>
#include <string_view>
#include <vector>

namespace fp {

class Axles;
class CarController;
class Drivetrain;
class GameObject;
class Rigidbody;
struct Axle;
struct PhysicMaterial;

enum class SurfaceType { track = 0, grass = 1, sand = 2, offroad = 3, oil = 4 };

// One surface the vehicle knows: the engine material it stands for and what a
// wheel on it gets. The pull tunes the grip of entry 3 before each pull.
struct MyPhysicMaterial {
  const PhysicMaterial* physicMaterial = nullptr;  // matched by name; must outlive the entry
  float grip = 1;
  float rollingFriction = 0.018f;  // rolling resistance coefficient
  float staticFriction = 1;        // grip share that holds a standing tyre
  bool isSkidSmoke = true;
  bool isSkidMark = true;
  bool isDirty = false;  // a wheel that takes this entry keeps it for good
  SurfaceType surfaceType = SurfaceType::track;
};

// Index of the first entry whose material has the name of `ground`; 0 when none
// matches (or `ground` is null); -1 when there are no entries.
int FindSurfaceEntry(const std::vector<MyPhysicMaterial>& entries, const PhysicMaterial* ground);

// Rear-wheel side-slip factor, 0.25..1, from the axle loads. It falls as the
// front's actual load share falls below its design share.
struct WeightTransfer {
  float frontnforce = 0;  // design load of the front axle, N
  float backnforce = 0;   // design load of the rear axle, N
  float factor1 = 1;      // normalForceF / normalForceR
  float factor2 = 1;      // frontnforce / backnforce
  float factor3 = 1;      // factor2 moved a quarter of the way towards 1
  float deltaFactor = 0;  // |factor3 - factor1|
  float factor = 1;
};
// `weight` = body mass x gravity's vertical component (N, negative downwards);
// a zero rear load or design rear load keeps the previous factor1 or factor2.
void UpdateWeightTransfer(WeightTransfer& w, float normalForceF, float normalForceR, float weight,
                          float zlocalPosition);

// The vehicle-level part of the dynamics: forward speed, anti-roll bars, axle
// loads and the rear slip factor every physics step; centre of mass, wheel
// parameters and brakes at start; which input variant drives the vehicle.
class CarDynamics : public Component {
 public:
  // ---- Weight transfer, every physics step
  float velo = 0;         // |forward speed| in the vehicle's frame, m/s
  float frontnforce = 0;  // N
  float backnforce = 0;   // N
  float factor1 = 1;
  float factor2 = 1;
  float factor3 = 1;
  float deltaFactor = 0;
  float factor = 1;  // rear lateral-slip factor, 0.25..1

  // ---- Params
  std::vector<MyPhysicMaterial> physicMaterials{
      {nullptr, 1, 0.018f, 1, true, true, false, SurfaceType::track},
      {nullptr, 1, 0.018f, 1, true, true, false, SurfaceType::grass},
      {nullptr, 1, 0.018f, 1, true, true, false, SurfaceType::sand},
      {nullptr, 1, 0.018f, 1, true, true, false, SurfaceType::offroad}};
  Ref<GameObject> centerOfMass;  // marker of the centre of mass; "COG" is made without one
  bool tirePressureEnabled = true;
  float dampAbsRoadVelo = 1;            // m/s; slip speeds are taken relative to at least this
  float transitionDamperVelo = 0.3f;    // m/s where the dampers' fast band starts
  float airDensity = 1.2041f;           // kg/m^3
  float frontRearBrakeBalance = 0.65f;  // front share of the brake torque
  float inertiaFactor = 1;
  // Spin damping about the body's up axis only, 1/s: the pull turns the vehicle away
  // from straight, and this keeps that slow enough to steer against. Pitch and roll are
  // left to the suspension, so the load a pull moves to the driven axle does not depend
  // on how often the damping takes its share.
  float yawDrag = 0;
  // The wheelie bar behind the rear axle: its skid sits this far behind the rear tyres (m)
  // and meets the ground when the body has turned nose up by this angle (degrees). It only
  // catches a vehicle that would turn over backwards: an ordinary pull lifts it about 5.
  float wheelieBarLength = 0.5f;
  float wheelieBarAngle = 10;
  float wheelieBarForce = 0;        // N, the ground's push on the skid this step
  std::string controller = "axis";  // input variant: "axis", "mobile", "mouse" or "external"
  Ref<GameObject> skidmarks;        // skid-mark drawer; this build draws no marks

  // ---- State
  float normalForceF = 0;                   // mean wheel load of the front axle, N
  float normalForceR = 0;                   // mean wheel load of the rear axle, N
  float frontRearWeightRepartition = 0.5f;  // front share of the load, 2 decimals
  float antiRollBarForce = 0;               // the last axle's anti-roll force, N
  float xlocalPosition = 0, ylocalPosition = 0, zlocalPosition = 0;  // centre of mass, m
  Vector3 originalCenterOfMass{0};   // the body's own, before the marker moved it, m
  Vector3 deltaCenterOfMass{0};      // originalCenterOfMass - marker position, m
  float fixedTimeStepScalar = 1;     // 0.02 s / physics step length
  float invFixedTimeStepScalar = 1;  // physics step length / 0.02 s

  // ---- Links, found when the vehicle is created
  Ref<Rigidbody> body;
  Ref<Drivetrain> drivetrain;
  Ref<Axles> axles;
  Ref<CarController> carController;  // the variant that drives the vehicle, if any

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  // Makes the input variant named `strcontroller` drive the vehicle.
  void SetController(std::string_view strcontroller);
  void SetCenterOfMass();
  void DampYaw(Rigidbody& rb, float dt) const;
  void WheelieBar(Rigidbody& rb, const Axles& a);
  // Hands every axle's settings to its wheels and recomputes their tyres.
  void SetWheelsParams();
  // Sideways acceleration of the turning vehicle, outward, along its right axis, m/s^2.
  float GetCentrifugalAccel() const;

 private:
  void UpdateTimeStepScalars();
  void SetBrakes();
  void ApplyAntiRollBar(const Axle& axle);
  void ApplyAxleToWheels(const Axle& axle, int wheels_on_axle, int axle_count);
};

}  // namespace fp
