#pragma once

#include "engine/core/component.h"

namespace fp {

// The vehicle's engine and drive. The pull reads its engine speed, road speed,
// throttle, heat and boost every frame.
class Drivetrain : public Component {
 public:
  float rpm = 0;           // engine speed, rpm
  float minRPM = 800;      // lowest running speed, rpm
  float maxRPM = 3000;     // rpm
  float velo = 0;          // forward speed of the vehicle, m/s
  float throttle = 0;      // 0..1, as the engine sees it
  float engine_temp = 0;   // engine heat, 0..10
  float turbo_psi = 0;     // boost, psi
  bool has_turbo = false;
  bool has_supercharger = false;
};

}  // namespace fp
