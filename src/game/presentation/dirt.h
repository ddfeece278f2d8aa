#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace fp {

class Drivetrain;
class ParticleSystem;

// Dirt thrown by a driven tyre, or the light dust cloud behind it, from the
// driven tyres' mean tread speed. The emitter is the ParticleSystem on the same
// object; the vehicle's Drivetrain is found on the root above it. Dirt builds up
// slowly while the tyres speed up and dies away quickly when they slow or stop.
class Dirt : public Component {
 public:
  bool is_dustcloud = false;    // a light dust cloud rather than thrown dirt
  bool is_front_wheel = false;  // longer-lived particles
  float prev_vel = 0;           // the driven tyres' tread speed last frame, m/s
  Ref<Drivetrain> DTS;
  Ref<ParticleSystem> PS;

  void Start() override;
  void Update() override;
};

// One frame of the emission rate: the rate moves from `current` toward the
// target for tread speed v by the blend factor of rising or falling speed.
float DirtEmissionRate(float current, float v, float prev_vel, bool is_dustcloud);

}  // namespace fp
