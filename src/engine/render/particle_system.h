#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/registry.h"

#include <cstdint>
#include <vector>

namespace fp {

// A value drawn between two ends for each new particle.
struct MinMax {
  float min = 1, max = 1;
};
struct MinMaxColor {
  Color min{1, 1, 1, 1}, max{1, 1, 1, 1};  // sRGB; each particle takes a blend of the two
};

// Where particles live once emitted: `local` moves them with the emitter,
// `world` leaves them where they were born (smoke trailing a moving vehicle).
enum class ParticleSpace { local, world };

struct Particle {
  Vector3 position{0};  // in the simulation space
  Vector3 velocity{0};  // m/s, in the simulation space
  Color color;          // start colour, sRGB
  float size = 1;       // start size, m
  float lifetime = 1;   // s
  float age = 0;        // s
  float rotation = 0;   // degrees, about the view direction
  float spin = 0;       // degrees per second
  // The same number in every frame of the particle's life, evenly spread over [0, 1): which
  // particles a frame over its overdraw budget leaves out.
  float pick = 0;
};

// An emitter of camera-facing particles. It simulates in LateUpdate with the
// frame time while particle systems are simulated at all (SetSimulated): the app
// turns that on where a window shows them, and tests turn it on to count them
// headless; nothing of the game reads particles, so a run does not depend on it.
// New particles leave in a cone round the emitter's +z.
class ParticleSystem : public Component {
 public:
  ParticleSystem();
  ~ParticleSystem() override;

  // Emission.
  float emissionRate = 10;  // particles per second while emitting
  bool loop = true;
  float duration = 5;  // s of emission per cycle when not looping
  bool playOnAwake = true;
  bool prewarm = false;     // a looping system starts as if it had run a whole cycle
  int maxParticles = 1000;  // emission stops while this many are alive

  // Each new particle.
  MinMax startLifetime{1, 1};    // s
  MinMax startSpeed{1, 1};       // m/s
  MinMax startSize{0.2f, 0.2f};  // m
  MinMaxColor startColor;
  MinMax startRotation{0, 360};  // degrees
  MinMax rotationSpeed{0, 0};    // degrees per second
  float shapeAngle = 15;         // half-angle of the emission cone, degrees
  float shapeRadius = 0.05f;     // m; particles start on a disc this wide

  // Over each particle's life.
  float gravityModifier = 0;  // times 9.81 m/s^2 downwards
  float drag = 0;             // per second; velocity falls by this fraction each second
  float endSize = 1;          // size at death as a multiple of the start size
  float fadeIn = 0.05f;       // fraction of life spent fading in
  float fadeOut = 0.5f;       // fraction of life spent fading out

  // As drawn. A quad never takes more than this share of the screen's height, and it fades
  // out over the last `nearFade` of its own sizes before the camera comes within half a size
  // of it, where it is gone: a puff the camera drives through would otherwise fill the
  // screen layer on layer, which costs a software rasteriser seconds a frame and shows the
  // player only a grey wall.
  float maxScreenSize = 0.3f;
  float nearFade = 2;

  ParticleSpace simulationSpace = ParticleSpace::local;
  // World space only: how much of the emitter's own velocity a new particle takes.
  float inheritVelocity = 0;
  // 0 seeds the system from the app's seed and its object's name, without
  // drawing from the game's random numbers.
  uint32_t randomSeed = 0;

  // How the particles are drawn: texture, blending and render queue.
  MaterialRef material;

  void Play();
  // Stops emitting; the live particles play out (or vanish with `clear`).
  void Stop(bool clear = false);
  void Clear();
  // Emits `count` particles at once, playing or not.
  void Emit(int count);
  // Advances the simulation by `dt` seconds (LateUpdate calls it with the frame time).
  void Simulate(float dt);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  // True while emitting or while particles remain.
  bool IsAlive() const { return isEmitting() || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  float time() const { return cycle_time_; }

  // Where a particle is in the world, and its size and colour at its age.
  Vector3 WorldPosition(const Particle& p) const;
  float SizeAt(const Particle& p) const;
  Color ColorAt(const Particle& p) const;
  Bounds worldBounds() const;
  const Material& sharedMaterial() const;

  void Awake() override;
  void LateUpdate() override;

  static const std::vector<ParticleSystem*>& all();
  // Whether LateUpdate simulates; Simulate and Emit work either way.
  static void SetSimulated(bool simulated) { simulated_ = simulated; }
  static bool simulated() { return simulated_; }

 private:
  void Seed();
  uint32_t NextBits();  // 32 random bits of the system's own sequence
  float Draw(MinMax range);
  void Spawn(Vector3 emitter_position, Quaternion emitter_rotation, Vector3 emitter_velocity,
             float pre_age);
  void Age(float dt, Quaternion emitter_rotation);

  static inline bool simulated_ = true;
  RenderSlot render_slot_;
  std::vector<Particle> particles_;
  uint64_t rng_state_ = 0;  // a PCG32 generator: a few instructions a draw, 8 bytes of state
  bool seeded_ = false;
  bool playing_ = false;
  bool emitting_ = false;
  float cycle_time_ = 0;    // s since the cycle began
  uint32_t spawned_ = 0;    // particles made so far, for their picks
  uint64_t pick_salt_ = 0;  // the generator's first state: picks differ between systems
  float emit_carry_ = 0;    // fraction of a particle owed to the next step
  bool have_last_position_ = false;
  Vector3 last_position_{0};
  // The box round the live particles, in the world, as of the last Simulate. Only
  // the renderer asks for it, so it is worked out when asked, from what Simulate
  // left: the emitter's place, the end size and how many particles there were
  // (Emit may add more before the next step; they are not in the box till then).
  mutable Bounds bounds_ = Bounds::Empty();
  mutable bool bounds_stale_ = false;
  Vector3 bounds_position_{0};
  Quaternion bounds_rotation_{1, 0, 0, 0};
  float bounds_end_size_ = 1;
  ParticleSpace bounds_space_ = ParticleSpace::local;
  size_t bounds_count_ = 0;
};

// The default particle material: alpha-blended soft puffs.
MaterialRef DefaultParticleMaterial();
MaterialRef MakeParticleMaterial(std::string name, std::string_view texture, BlendMode blend,
                                 int render_queue = kTransparentQueue);

}  // namespace fp
