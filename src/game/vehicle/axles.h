#pragma once

#include "engine/core/component.h"

#include <vector>

namespace fp {

class Wheel;

// One axle: its wheels and the settings CarDynamics.SetWheelsParams hands to them.
// The wheels are components of the vehicle's own children and live as long as it.
struct Axle {
  Wheel* leftWheel = nullptr;
  Wheel* rightWheel = nullptr;
  bool powered = false;  // driven by the engine (set by the drivetrain's layout)

  float forwardGripFactor = 1;
  float sidewaysGripFactor = 1;
  float suspensionTravel = 0.2f;  // m
  float suspensionRate = 20000;   // N/m
  float bumpRate = 4000;          // N s/m
  float reboundRate = 4000;       // N s/m
  float fastBumpFactor = 0.3f;
  float fastReboundFactor = 0.3f;
  float antiRollBarRate = 10000;      // N per m of compression difference
  float brakeFrictionTorque = 1500;   // N m per wheel before the front/rear balance
  float handbrakeFrictionTorque = 0;  // N m per wheel
  float tiresPressure = 200;          // kPa
  float optimalTiresPressure = 200;   // kPa
  float maxSteeringAngle = 0;         // deg at full steering
  float caster = 0;                   // deg
  float camber = 0;                   // deg, negative with the tops towards the body
  float oldCamber = 0;                // deg, the camber when the vehicle started

  int WheelCount() const { return (leftWheel ? 1 : 0) + (rightWheel ? 1 : 0); }
};

// The vehicle's axles. Front and rear are always there; a vehicle with more
// (a semi's tandem) lists them in otherAxles.
class Axles : public Component {
 public:
  Axle frontAxle;
  Axle rearAxle;
  std::vector<Axle> otherAxles;
  // front left, front right, rear left, rear right, then the other axles' wheels;
  // missing wheels are left out.
  std::vector<Wheel*> allWheels;

  // Lists the wheels (Awake and Start do it too; a builder that needs the list
  // before then calls it after assigning the wheels).
  void CollectWheels();
  // Axles with at least one wheel.
  int AxleCount() const;

  void Awake() override;
  void Start() override;
};

}  // namespace fp
