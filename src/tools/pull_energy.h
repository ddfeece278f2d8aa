#pragma once

#include "engine/core/component.h"

#include <string>
#include <vector>

namespace fp {

class Controller;

// Where a pull's energy went, kJ, from the scene's first physics step to the step the pull
// was finished. Each loss is taken where it happens: the engine's work and the clutch's slip
// in the drivetrain, the spin's friction in each wheel, the tyre's slip (its force times the
// speed by which tread and ground differ), the sled's load times the vehicle's speed. What
// is left once the kinetic and potential energy gained are taken off is `unexplained`: the
// body's other forces (the standstill hold, brake-steering and drift, the dampers) and the
// error of taking each work over the step.
struct PullEnergy {
  double engine = 0;          // work of the engine's net torque
  double engine_braking = 0;  // taken from the engine's spin with the foot lifted, or at idle
  double clutch_slip = 0;
  double friction = 0;  // bearings and brakes
  double rolling = 0;   // rolling resistance
  double tyre_slip = 0;
  double sled = 0;
  double kinetic = 0;    // gained by the body, the wheels and the engine
  double potential = 0;  // gained by the body
  double unexplained = 0;
};

// One JSON object, kJ to 0.1, keys in the order above.
std::string EnergyJson(const PullEnergy& e);

// Keeps a PullEnergy of the pulled vehicle; runs after the vehicle's own parts each step.
class EnergyLedger : public Component {
 public:
  Controller* controller = nullptr;
  PullEnergy energy;  // settled each step until the pull is finished

  void FixedUpdate() override;

 private:
  double Kinetic() const;  // J
  bool started_ = false;
  double kinetic_at_start_ = 0, height_at_start_ = 0;
  double engine_at_start_[3] = {0, 0, 0};                     // engine, braking, clutch, J
  std::vector<double> friction_at_start_, rolling_at_start_;  // J, per wheel
  std::vector<float> spin_;                                   // each wheel's spin last step, rad/s
  double tyre_slip_ = 0, sled_ = 0;                           // J
};

}  // namespace fp
