#include "game/presentation/dirt.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "game/pull/controller.h"
#include "game/vehicle/drivetrain.h"

#include <memory>

namespace fp {
namespace {

constexpr int kDirtQueue = 3098;
constexpr float kThrowSpeed = 5;      // m/s of tread speed before anything is thrown
constexpr float kFullRateSpeed = 15;  // m/s of tread speed at the full rates below
constexpr float kDirtRate = 500;      // particles per second at kFullRateSpeed
constexpr float kDustRate = 25;
constexpr int kDirtMaxParticles = 200;
constexpr int kDustMaxParticles = 25;

Color Tinted(Color c, Color light) {
  return {c.r * light.r, c.g * light.g, c.b * light.b, c.a * light.a};
}

// The pull's ambient light when there is a pull, else the scene's.
Color AmbientLight() {
  if (GameObject* object = GameObject::FindWithTag("Controller"))
    if (auto* controller = object->GetComponent<Controller>()) return controller->ambient_light;
  return RenderSettings::Active().ambientLight;
}

}  // namespace

float DirtEmissionRate(float current, float v, float prev_vel, bool is_dustcloud) {
  float target = 0;
  float blend = is_dustcloud ? 0.1f : 0.5f;
  if (v > kThrowSpeed) {
    target = v / kFullRateSpeed * (is_dustcloud ? kDustRate : kDirtRate);
    if (v > prev_vel) blend = is_dustcloud ? 0.0025f : 0.01f;
  }
  return current + (target - current) * blend;
}

void Dirt::Start() {
  if (!PS) PS = GetComponent<ParticleSystem>();
  if (!DTS) DTS = gameObject().GetComponentInParent<Drivetrain>();
  if (!PS) return;
  ParticleSystem& ps = *PS;
  // Each emitter gets its own copy, so the queue and tint stay its own.
  ps.material = std::make_shared<Material>(ps.material ? *ps.material : *DefaultParticleMaterial());
  ps.material->renderQueue = kDirtQueue;
  const float lifetime = is_front_wheel ? 0.5f : 0.2f;
  ps.startLifetime = {lifetime, lifetime};
  if (is_dustcloud) {
    ps.maxParticles = kDustMaxParticles;
  } else {
    ps.maxParticles = kDirtMaxParticles;
    const Color ambient = AmbientLight();
    ps.startColor.min = Tinted(ps.startColor.min, ambient);
    ps.startColor.max = Tinted(ps.startColor.max, ambient);
  }
}

void Dirt::Update() {
  if (!PS || !DTS) return;
  const float v = DTS->wheelTireVelo;
  PS->emissionRate = DirtEmissionRate(PS->emissionRate, v, prev_vel, is_dustcloud);
  prev_vel = v;
}

}  // namespace fp
