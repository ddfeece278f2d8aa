#include "game/presentation/exhaust.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "game/common/blend.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/drivetrain.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace fp {
namespace {

constexpr float kFlameHeat = 0.8f;          // share of full heat above which a diesel flame shows
constexpr float kIdleSmokeShare = 0.25f;    // engine-speed share below which a stack idles
constexpr float kIdleSmokeRate = 10;        // particles per second of an idling stack
constexpr float kFastSmokeSpeed = 20;       // m/s at maxRPM
constexpr float kTurbineGlowRate = 25;      // particles per second at maxRPM
constexpr float kTurbineFullPower = 0.75f;  // engine-speed share where the glow fades
constexpr float kTurbineFadedAlpha = 0.01f;
constexpr float kAllisonPartLoad = 0.75f;         // engine-speed share below which it backfires
constexpr float kAllisonResizeTime = 0.1f;        // s between new flame sizes
constexpr float kAllisonBackfireChance = 0.005f;  // per frame at part load or standstill
constexpr float kAllisonStandstill = 2;           // m/s

void SetStartColor(ParticleSystem& ps, Color c) {
  ps.startColor = {c, c};
}

void SetStartAlpha(ParticleSystem& ps, float alpha) {
  ps.startColor.min.a = alpha;
  ps.startColor.max.a = alpha;
}

void SetConstant(MinMax& range, float value) {
  range = {value, value};
}

}  // namespace

Color DieselSmokeColor(Color start, Color end, float engine_temp) {
  const float t = Clamp01(engine_temp / 10);
  return {Lerp(start.r, end.r, t), Lerp(start.g, end.g, t), Lerp(start.b, end.b, t),
          Lerp(start.a, end.a, t)};
}

float DieselEmissionRate(float r, float max_rate, bool diesel_truck) {
  if (r > kIdleSmokeShare) return r * max_rate;
  return diesel_truck ? 0 : kIdleSmokeRate;
}

float DieselFlameAlpha(float engine_temp, float timer) {
  return engine_temp / 10 > kFlameHeat ? std::abs(std::sin(timer)) : 0;
}

float Exhaust::Draw(float a, float b) {
  return FloatInRange(static_cast<uint32_t>(rng_() >> 8), a, b);
}

void Exhaust::Start() {
  std::string path;
  for (const Transform* t = &transform(); t; t = t->parent()) path += t->gameObject().name() + "/";
  rng_.seed(static_cast<uint32_t>(Random::seed() ^ std::hash<std::string>{}(path)));
  orig_rot = transform().rotation();
  if (!PS) PS = GetComponent<ParticleSystem>();
  if (!DTS) DTS = gameObject().GetComponentInParent<Drivetrain>();
  if (Draw() < 0.1f) turbine_always_lit = false;
  if (!PS) return;
  ParticleSystem& ps = *PS;
  // Each emitter gets its own copy, so the queue (and the colours set below) stay its own.
  ps.material = std::make_shared<Material>(ps.material ? *ps.material : *DefaultParticleMaterial());
  ps.material->renderQueue = rq;
  if (turbo_diesel && !diesel_fast && !diesel_flame) {
    ps.simulationSpace = ParticleSpace::world;
    ps.inheritVelocity = 1;
  }
}

bool Exhaust::SwitchedOn() const {
  for (const Transform* t = &transform(); t; t = t->parent())
    if (const auto* emission = t->gameObject().GetComponent<ParticleEmission>())
      if (!emission->emitting) return false;
  return true;
}

// Order of work after all per-frame steps: the timer, the exhaust switch, then
// the one behaviour the flags choose.
void Exhaust::LateUpdate() {
  timer += Time::deltaTime;
  if (!PS) return;
  if (!SwitchedOn()) {
    if (PS->isEmitting()) PS->Stop();
    return;
  }
  const float r = DTS && DTS->maxRPM > 0 ? DTS->rpm / DTS->maxRPM : 0;
  if (turbo_diesel) {
    TurboDiesel(r);
  } else if (v8) {
    V8(r);
  } else if (turbine) {
    Turbine(r);
  } else if (allison_flame) {
    AllisonFlame(r);
  } else if (allison_smoke) {
    AllisonSmoke(r);
  }
}

// The plume stays upright whatever the vehicle does.
void Exhaust::TurboDiesel(float r) {
  transform().SetRotation(orig_rot);
  ParticleSystem& ps = *PS;
  const float heat = DTS ? DTS->engine_temp : 0;
  if (diesel_flame) {
    progress = heat / 10;
    SetStartAlpha(ps, DieselFlameAlpha(heat, timer));
    particleColor = ps.startColor.max;
    return;
  }
  ps.emissionRate = DieselEmissionRate(r, turbo_max_emission_rate, diesel_truck);
  progress = r;
  if (diesel_fast) {
    SetConstant(ps.startSpeed, kFastSmokeSpeed * r);
    SetConstant(ps.startLifetime, (1 - r) * 0.125f + 0.05f);
  }
  particleColor = DieselSmokeColor(StartColor, Endcolor, heat);
  SetStartColor(ps, particleColor);
}

void Exhaust::V8(float r) {
  if (Draw() < r / 10) PS->Play();
}

void Exhaust::Turbine(float r) {
  ParticleSystem& ps = *PS;
  ps.emissionRate = kTurbineGlowRate * r;
  SetConstant(ps.startLifetime, r);
  if (!turbine_always_lit && r > kTurbineFullPower && ps.startColor.max.a != kTurbineFadedAlpha)
    SetStartAlpha(ps, kTurbineFadedAlpha);
  if (r > 0.25f && (r < kTurbineFullPower || turbine_always_lit)) {
    if (!turbine_always_lit && Draw() >= 0.1f) return;
    if (ps.isPlaying()) return;
    const bool lucky = Draw() < 0.01f;
    if (lucky || turbine_always_lit) ps.loop = true;
    ps.Play();
  } else if (r > kTurbineFullPower) {
    ps.loop = true;
    ps.Play();
  } else {
    ps.Stop();
  }
}

// Rare backfire bursts at part load or standstill, each flame a new size.
void Exhaust::AllisonFlame(float r) {
  ParticleSystem& ps = *PS;
  ps.loop = Draw() < 0.5f;
  if (timer > kAllisonResizeTime) {
    SetConstant(ps.startLifetime, Draw(0.05f, 0.5f));
    SetConstant(ps.startSize, Draw(0.3f, 0.7f));
    timer = 0;
  }
  const float velo = DTS ? DTS->velo : 0;
  if ((r < kAllisonPartLoad || velo < kAllisonStandstill) && Draw() < kAllisonBackfireChance &&
      !ps.isPlaying())
    ps.Play();
}

void Exhaust::AllisonSmoke(float r) {
  if (r > 0.5f && Draw() < 0.5f * r) {
    PS->Play();
  } else {
    PS->Stop();
  }
}

}  // namespace fp
