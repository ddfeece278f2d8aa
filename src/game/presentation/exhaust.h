#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

#include <random>

namespace fp {

class Drivetrain;
class ParticleSystem;

// One exhaust emitter of a vehicle: stack smoke, flames or turbine glow that
// follow engine speed and heat. The flags choose the behaviour; the first one
// set, in the order below, wins. The emitter is the ParticleSystem on the same
// object; the vehicle's Drivetrain is found on the root above it.
//
// The vehicle's exhaust switch (ParticleEmission on this object or a parent,
// turned off after an explosion, in the garage and on parked vehicles) stops the
// emitter, and while it is off nothing here starts it again.
class Exhaust : public Component {
 public:
  bool turbo_diesel = false;        // diesel stack smoke, with the variants below
  bool diesel_flame = false;        // with turbo_diesel: a flame that shows only when hot
  bool diesel_fast = false;         // with turbo_diesel: fast, short-lived smoke
  bool diesel_truck = false;        // with turbo_diesel: no smoke at low engine speed
  bool v8 = false;                  // occasional puffs of a petrol engine
  bool turbine = false;             // turbine glow
  bool turbine_always_lit = false;  // the glow never goes out (cleared at start one time in ten)
  bool allison_flame = false;       // random flame bursts of an aero engine
  bool allison_smoke = false;       // smoke of an aero engine at high speed
  Color StartColor{0.35f, 0.35f, 0.36f, 0.5f};  // diesel smoke at heat 0
  Color Endcolor{0.05f, 0.05f, 0.05f, 0.8f};    // diesel smoke at heat 10
  float turbo_max_emission_rate = 100;          // diesel smoke particles per second at maxRPM
  int rq = 31000;                               // render queue of the emitter's material

  // ---- Working values
  Color particleColor;
  float progress = 0;
  float timer = 0;                  // s
  Quaternion orig_rot{1, 0, 0, 0};  // the emitter's world rotation at start
  Ref<Drivetrain> DTS;
  Ref<ParticleSystem> PS;

  void Start() override;
  void LateUpdate() override;

 private:
  // False while the vehicle's exhaust switch is off.
  bool SwitchedOn() const;
  void TurboDiesel(float r);
  void V8(float r);
  void Turbine(float r);
  void AllisonFlame(float r);
  void AllisonSmoke(float r);
  // A uniform draw from [a, b]. Effects draw from their own generator, seeded from
  // the app's seed and the emitter's place in the vehicle, so the smoke never
  // shifts the random numbers the pull itself draws.
  float Draw(float a = 0, float b = 1);

  std::mt19937 rng_;
};

// The smoke colour of a diesel stack at `engine_temp` (0..10): StartColor at 0,
// Endcolor at 10.
Color DieselSmokeColor(Color start, Color end, float engine_temp);
// Diesel smoke particles per second for the engine-speed share r = rpm / maxRPM.
float DieselEmissionRate(float r, float max_rate, bool diesel_truck);
// Alpha of a diesel flame at `engine_temp` after `timer` seconds: it flickers
// with |sin(timer)| only when hotter than 8.
float DieselFlameAlpha(float engine_temp, float timer);

}  // namespace fp
