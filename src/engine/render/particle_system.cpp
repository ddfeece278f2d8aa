/*
 * Moves particles forward step by step and works out how each looks at its age. LateUpdate calls
 * Simulate, which seeds the generator on first use, ages and removes live particles through Age,
 * then adds new ones through Spawn at the emission rate. Emit reaches Spawn directly, outside that
 * schedule. The random draws share one state, so their order in Spawn decides what a given seed
 * produces. Simulate also records the emitter's place, from which worldBounds builds the box when
 * asked.
 */
#include "engine/render/particle_system.h"

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/registry.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace fp {
namespace {

constexpr float kGravity = 9.81f;  // m/s^2
constexpr float kPrewarmStep = 1.0f / 30.0f;
constexpr float kTwoPi = 6.28318530717959f;

uint32_t Mix32(uint64_t a, uint64_t b) {
  uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

ParticleSystem::ParticleSystem() {
  RenderRegistry<ParticleSystem>::Add(this, render_slot_);
}
ParticleSystem::~ParticleSystem() {
  RenderRegistry<ParticleSystem>::Remove(this, render_slot_);
}

const std::vector<ParticleSystem*>& ParticleSystem::all() {
  return RenderRegistry<ParticleSystem>::All();
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::LateUpdate() {
  if (simulated_) Simulate(Time::deltaTime);
}

// Runs once, on the first Simulate or Emit, so a randomSeed set after that has no effect.
void ParticleSystem::Seed() {
  if (seeded_) return;
  seeded_ = true;
  if (randomSeed != 0) {
    rng_state_ = Mix32(randomSeed, 0x853C49E6748FEA9Bull);
    pick_salt_ = rng_state_;
    return;
  }
  // The object's path and place tell emitters apart (four tyres throw four
  // different sprays) without taking numbers from the game's own sequence.
  std::string path;
  for (const Transform* t = &transform(); t; t = t->parent()) path += t->gameObject().name() + "/";
  const Vector3 p = transform().position();
  uint64_t h = std::hash<std::string>{}(path);
  // Positions are rounded to hundredths (1.234 becomes 123), so tiny float differences seldom
  // change the seed. Emitters with the same path and the same rounded place get the same sequence.
  h = Mix32(h, static_cast<uint64_t>(std::lround(p.x * 100)) * 73856093ull ^
                   static_cast<uint64_t>(std::lround(p.y * 100)) * 19349663ull ^
                   static_cast<uint64_t>(std::lround(p.z * 100)) * 83492791ull);
  rng_state_ = (static_cast<uint64_t>(Mix32(Random::seed(), h)) << 32) | Mix32(h, Random::seed());
  pick_salt_ = rng_state_;
}

// O'Neill's PCG32 (XSH RR): a 64-bit LCG step and a rotated xorshift of the old state.
uint32_t ParticleSystem::NextBits() {
  const uint64_t old = rng_state_;
  rng_state_ = old * 6364136223846793005ull + 1442695040888963407ull;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  // The mask matters when rot is 0: a shift by 32 would be undefined, while a shift by 0 gives the
  // right value.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float ParticleSystem::Draw(MinMax range) {
  // Dropping 8 bits leaves 24, as many as a float holds exactly.
  return FloatInRange(NextBits() >> 8, range.min, range.max);
}

void ParticleSystem::Play() {
  // A one-shot system that has finished emitting but still has live particles passes this test and
  // starts a new cycle.
  if (playing_ && emitting_) return;
  playing_ = true;
  emitting_ = true;
  cycle_time_ = 0;
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  emitting_ = false;
  emit_carry_ = 0;
  if (clear) Clear();
}

void ParticleSystem::Clear() {
  particles_.clear();
  bounds_ = Bounds::Empty();
  bounds_stale_ = false;
}

void ParticleSystem::Emit(int count) {
  Seed();
  const Vector3 pos = transform().position();
  const Quaternion rot = transform().rotation();
  for (int i = 0; i < count; ++i) Spawn(pos, rot, Vector3(0), 0);
}

void ParticleSystem::Spawn(Vector3 emitter_position, Quaternion emitter_rotation,
                           Vector3 emitter_velocity, float pre_age) {
  // Tested before any draw, so a particle refused at the cap uses up no random numbers.
  if (particleCount() >= std::max(maxParticles, 0)) return;
  Particle p;
  // A direction inside the cone, spread evenly over its cap.
  const float cos_max = std::cos(std::clamp(shapeAngle, 0.0f, 180.0f) * kTwoPi / 360.0f);
  // Equal steps of the cosine cover equal areas of the cap. At 60 degrees the range is 0.5 to 1,
  // and a middle draw gives 0.75, about 41 degrees off the axis rather than 30.
  const float cos_t = FloatInRange(NextBits() >> 8, cos_max, 1.0f);
  const float sin_t = std::sqrt(std::max(0.0f, 1 - cos_t * cos_t));
  const float phi = Draw({0, kTwoPi});
  const Vector3 dir(sin_t * std::cos(phi), sin_t * std::sin(phi), cos_t);
  // The square root keeps the disc evenly filled: a draw of 0.25 lands at half the radius, which
  // encloses a quarter of the area.
  const float r = shapeRadius * std::sqrt(Draw({0, 1}));
  const float psi = Draw({0, kTwoPi});
  const Vector3 offset(r * std::cos(psi), r * std::sin(psi), 0);
  const float speed = Draw(startSpeed);
  if (simulationSpace == ParticleSpace::local) {
    p.position = offset;
    p.velocity = dir * speed;
  } else {
    p.position = emitter_position + emitter_rotation * offset;
    p.velocity = emitter_rotation * dir * speed + emitter_velocity * inheritVelocity;
  }
  // One blend serves all four channels, so the colour lies on the line between the two ends.
  const float blend = Draw({0, 1});
  p.color = {startColor.min.r + (startColor.max.r - startColor.min.r) * blend,
             startColor.min.g + (startColor.max.g - startColor.min.g) * blend,
             startColor.min.b + (startColor.max.b - startColor.min.b) * blend,
             startColor.min.a + (startColor.max.a - startColor.min.a) * blend};
  p.size = Draw(startSize);
  // The floor keeps age / lifetime from dividing by zero.
  p.lifetime = std::max(Draw(startLifetime), 1e-3f);
  p.rotation = Draw(startRotation);
  p.spin = Draw(rotationSpeed);
  p.age = 0;
  // From a count, not the random sequence, so that what is drawn above stays as it was; salted
  // by the seed, never by an address, so a run's picks are the same in every process.
  p.pick = static_cast<float>(Mix32(++spawned_, pick_salt_) >> 8) * (1.0f / 16777216.0f);
  particles_.push_back(p);
  // A particle born part-way through the step has already moved for the rest of it.
  if (pre_age > 0) {
    Particle& q = particles_.back();
    q.position += q.velocity * pre_age;
    q.age = pre_age;
  }
}

void ParticleSystem::Age(float dt, Quaternion emitter_rotation) {
  Vector3 gravity(0, -kGravity * gravityModifier, 0);
  if (simulationSpace == ParticleSpace::local) gravity = glm::inverse(emitter_rotation) * gravity;
  // Clamped so that a large drag * dt stops a particle instead of reversing it. A drag of 2 over
  // 0.1 s keeps 0.8 of the velocity.
  const float keep = std::max(0.0f, 1 - drag * dt);
  for (Particle& p : particles_) {
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
    p.age += dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
}

void ParticleSystem::Simulate(float dt) {
  // This also protects the division by dt below.
  if (dt <= 0) return;
  Seed();
  const Vector3 pos = transform().position();
  const Quaternion rot = transform().rotation();
  if (!have_last_position_) {
    // Set before prewarming, because the nested Simulate calls come through here and must not
    // prewarm again.
    have_last_position_ = true;
    last_position_ = pos;
    // Prewarm once the emitter stands where it belongs, not at its creation.
    if (prewarm && loop && isEmitting() && particles_.empty()) {
      // Long enough for the longest-lived particles to reach the end of their lives, even when the
      // cycle is shorter.
      const float warm = std::max(duration, startLifetime.max);
      for (float t = 0; t < warm; t += kPrewarmStep) Simulate(kPrewarmStep);
    }
  }
  const Vector3 velocity = (pos - last_position_) / dt;

  // Existing particles age before new ones are added. Spawn already moves a newborn through its
  // part of the step, so ageing afterwards would count that time twice.
  Age(dt, rot);

  if (isEmitting()) {
    float emit_dt = dt;
    cycle_time_ += dt;
    if (!loop && cycle_time_ >= duration) {
      // Only the part of the step inside the cycle emits: with a duration of 5, a step of 0.1 that
      // ends at 5.04 emits for 0.06 s.
      emit_dt = std::max(0.0f, dt - (cycle_time_ - duration));
      emitting_ = false;
    } else if (loop && duration > 0 && cycle_time_ >= duration) {
      cycle_time_ = std::fmod(cycle_time_, duration);
    }
    // At 10 per second and steps of 0.016 s each step owes 0.16. The seventh reaches 1.12, emits
    // one particle and carries 0.12 on.
    const float owed = emit_carry_ + std::max(emissionRate, 0.0f) * emit_dt;
    const int count = static_cast<int>(owed);
    emit_carry_ = owed - static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
      // Spread the births along the emitter's path over the step, so a fast
      // emitter leaves a trail rather than clumps at each frame's position.
      const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
      // With two births t is 0.25 and 0.75, so the first appears nearer the old position and is
      // given three quarters of the step as its age.
      const Vector3 at = last_position_ + (pos - last_position_) * t;
      Spawn(at, rot, velocity, (1 - t) * emit_dt);
    }
  }
  // A one-shot system counts as playing until its last particle has died.
  if (!emitting_ && particles_.empty() && !loop) playing_ = false;
  last_position_ = pos;

  // Nothing in a step moves the emitter, so pos and rot are where it stands now.
  bounds_stale_ = true;
  bounds_position_ = pos;
  bounds_rotation_ = rot;
  bounds_end_size_ = endSize;
  bounds_space_ = simulationSpace;
  bounds_count_ = particles_.size();
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
  if (simulationSpace == ParticleSpace::world) return p.position;
  return transform().position() + transform().rotation() * p.position;
}

float ParticleSystem::SizeAt(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return p.size * (1 + (endSize - 1) * t);
}

Color ParticleSystem::ColorAt(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  float a = p.color.a;
  if (fadeIn > 0 && t < fadeIn) a *= t / fadeIn;
  // With fadeOut at 0.5, a particle at 0.75 of its life has half its alpha left. Where the two
  // fades overlap, both factors apply.
  if (fadeOut > 0 && t > 1 - fadeOut) a *= (1 - t) / fadeOut;
  return {p.color.r, p.color.g, p.color.b, a};
}

Bounds ParticleSystem::worldBounds() const {
  if (!bounds_stale_) return bounds_;
  bounds_stale_ = false;
  bounds_ = Bounds::Empty();
  // Emit appends at the end, so the first bounds_count_ entries are still those the last step
  // left.
  const size_t count = std::min(bounds_count_, particles_.size());
  for (size_t i = 0; i < count; ++i) {
    const Particle& p = particles_[i];
    // WorldPosition and SizeAt as they stood at the end of the step.
    const Vector3 w = bounds_space_ == ParticleSpace::world
                          ? p.position
                          : bounds_position_ + bounds_rotation_ * p.position;
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    const float size = p.size * (1 + (bounds_end_size_ - 1) * t);
    const float half = size * 0.75f;  // a rotated quad's corner reaches 0.71 of the size
    bounds_.Encapsulate(w - Vector3(half));
    bounds_.Encapsulate(w + Vector3(half));
  }
  return bounds_;
}

const Material& ParticleSystem::sharedMaterial() const {
  return material ? *material : *DefaultParticleMaterial();
}

MaterialRef MakeParticleMaterial(std::string name, std::string_view texture, BlendMode blend,
                                 int render_queue) {
  auto m = std::make_shared<Material>(std::move(name), ShaderKind::particle);
  m->mainTexture = Textures::Find(texture);
  m->blend = blend;
  m->renderQueue = render_queue;
  return m;
}

MaterialRef DefaultParticleMaterial() {
  static const MaterialRef material =
      MakeParticleMaterial("Default-Particle", "Particles/soft", BlendMode::alpha);
  return material;
}

}  // namespace fp
