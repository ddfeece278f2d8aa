/*
 * Tests a particle system by running a headless app for a set number of frames and checking the
 * counts, positions and velocities that result. Emitter builds the app and hands the test its
 * system before the first of those frames, stopped unless the setup starts it. Where a test pins a
 * range to a single value, the expected numbers follow from rate, lifetime and the 1/30 s frame;
 * the tests of random draws leave ranges open and check bounds or compare seeds.
 */
#include "engine/render/particle_system.h"

#include "engine/core/random.h"
#include "engine/core/scene.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace fp {
namespace {

constexpr float kFrame = 1.0f / 30.0f;

// A headless app whose scene is one emitter at the origin, set up by the test.
class Emitter {
 public:
  // The tests use ps() as soon as this returns, so the callback has to run while app_ is being
  // built. That is also why setup can be captured by reference.
  explicit Emitter(const std::function<void(ParticleSystem&)>& setup, uint64_t seed = 1)
      : app_(
            [&](Scene& scene) {
              object_ = scene.CreateGameObject("Emitter");
              system_ = object_->AddComponent<ParticleSystem>();
              system_->playOnAwake = false;  // each test starts it when it wants
              setup(*system_);
            },
            seed) {}
  ParticleSystem& ps() { return *system_; }
  GameObject& object() { return *object_; }
  void Frames(int n) { app_.RunFrames(n); }

 private:
  // Both pointers must stay declared above app_. Members are initialised in this order and the
  // callback fills them while app_ is built; declared below it, they would be reset to null
  // afterwards.
  GameObject* object_ = nullptr;
  ParticleSystem* system_ = nullptr;
  test::HeadlessApp app_;
};

struct EmissionCase {
  float rate;      // per second
  float lifetime;  // s
  int frames;      // of 1/30 s
  int max_particles;
  int expected;
};

class Emission : public ::testing::TestWithParam<EmissionCase> {};

TEST_P(Emission, CountFollowsRateLifetimeAndCap) {
  const EmissionCase& c = GetParam();
  Emitter e([&](ParticleSystem& ps) {
    ps.emissionRate = c.rate;
    ps.startLifetime = {c.lifetime, c.lifetime};
    ps.maxParticles = c.max_particles;
  });
  e.ps().Play();
  e.Frames(c.frames);
  EXPECT_EQ(e.ps().particleCount(), c.expected);
}

// Fractions of a particle carry over between frames: at 10 per second two frames owe 0.67 and the
// third brings it to 1, so rounding must not leave the sum just short. The capped case would reach
// 200 without its limit, as none dies within 2 s.
INSTANTIATE_TEST_SUITE_P(
    Particles, Emission,
    ::testing::Values(
        // 30 frames of 1/30 s at 10 per second: 10 born, none old enough to die.
        EmissionCase{10, 5, 30, 1000, 10},
        EmissionCase{10, 5, 3, 1000, 1},    // a particle is owed after 0.1 s
        EmissionCase{10, 5, 2, 1000, 0},    // ... and not before
        EmissionCase{60, 5, 15, 1000, 30},  // two a frame
        // A lifetime of 0.5 s at 20 per second keeps 10 alive once running.
        EmissionCase{20, 0.5f, 90, 1000, 10}, EmissionCase{100, 5, 60, 25, 25},  // the cap holds
        EmissionCase{0, 5, 60, 1000, 0}));

TEST(ParticleSystem, StoppedSystemsEmitNothingButStillAge) {
  Emitter e([](ParticleSystem& ps) {
    ps.emissionRate = 30;
    ps.startLifetime = {1, 1};
  });
  e.Frames(10);
  EXPECT_EQ(e.ps().particleCount(), 0) << "no play on awake";
  EXPECT_FALSE(e.ps().isPlaying());
  e.ps().Emit(7);
  EXPECT_EQ(e.ps().particleCount(), 7) << "Emit works while stopped";
  e.Frames(15);
  EXPECT_EQ(e.ps().particleCount(), 7);
  // Makes 31 frames since Emit, one more than a lifetime of 1 s takes, so rounding at the boundary
  // doesn't matter.
  e.Frames(16);
  EXPECT_EQ(e.ps().particleCount(), 0) << "they die after their lifetime";

  e.ps().Play();
  EXPECT_TRUE(e.ps().isPlaying());
  e.Frames(15);
  EXPECT_EQ(e.ps().particleCount(), 15);
  e.ps().Stop();
  EXPECT_FALSE(e.ps().isPlaying());
  EXPECT_TRUE(e.ps().IsAlive()) << "stopping lets the live particles play out";
  // One was born in each of the 15 frames; 20 frames on, the first five have lived a second.
  e.Frames(20);
  EXPECT_EQ(e.ps().particleCount(), 10);
  e.ps().Stop(true);
  EXPECT_EQ(e.ps().particleCount(), 0);
}

TEST(ParticleSystem, OneShotSystemEmitsForItsDurationThenStops) {
  Emitter e([](ParticleSystem& ps) {
    ps.loop = false;
    ps.duration = 0.5f;
    ps.emissionRate = 20;
    ps.startLifetime = {0.2f, 0.2f};
  });
  e.ps().Play();
  // The duration is 15 frames, so emission is over after 16. The last particles live 6 frames, and
  // isPlaying is checked only once they are gone.
  e.Frames(16);
  EXPECT_FALSE(e.ps().isEmitting());
  e.Frames(30);
  EXPECT_EQ(e.ps().particleCount(), 0);
  EXPECT_FALSE(e.ps().isPlaying()) << "a finished one-shot system stops playing by itself";
}

TEST(ParticleSystem, StartValuesStayWithinTheirRanges) {
  Emitter e([](ParticleSystem& ps) {
    ps.startLifetime = {0.5f, 1.5f};
    ps.startSize = {0.2f, 0.4f};
    ps.startSpeed = {2, 3};
    ps.startColor = {{1, 0, 0, 0.5f}, {1, 1, 0, 1}};
    ps.shapeAngle = 20;
  });
  e.ps().Emit(300);
  // Both start beyond the range on the wrong side, so an empty particle list fails the checks
  // after the loop.
  float min_life = 10, max_life = 0;
  for (const Particle& p : e.ps().particles()) {
    EXPECT_GE(p.lifetime, 0.5f);
    EXPECT_LE(p.lifetime, 1.5f);
    EXPECT_GE(p.size, 0.2f);
    EXPECT_LE(p.size, 0.4f);
    // Also the divisor that turns z into the cosine of the angle from +z, which must be at least
    // cos 20 degrees, about 0.94.
    const float speed = glm::length(p.velocity);
    EXPECT_GE(speed, 2 - 1e-4f);
    EXPECT_LE(speed, 3 + 1e-4f);
    // Inside the cone round +z.
    EXPECT_GE(p.velocity.z / speed, std::cos(glm::radians(20.0f)) - 1e-4f);
    EXPECT_EQ(p.color.r, 1);
    EXPECT_GE(p.color.a, 0.5f);
    min_life = std::min(min_life, p.lifetime);
    max_life = std::max(max_life, p.lifetime);
  }
  // With 300 even draws, the chance that none falls in the lowest tenth of the range is 0.9^300,
  // about 2e-14.
  EXPECT_LT(min_life, 0.6f) << "the draws spread over the range";
  EXPECT_GT(max_life, 1.4f);
}

TEST(ParticleSystem, SameSeedSameParticlesWithoutTouchingTheGamesRandomNumbers) {
  const auto first_positions = [](uint64_t seed, uint32_t own_seed) {
    Emitter e(
        [own_seed](ParticleSystem& ps) {
          ps.randomSeed = own_seed;
          ps.startSpeed = {1, 5};
          ps.shapeAngle = 40;
        },
        seed);
    Random::InitState(seed);
    const uint64_t game_draw = Random::NextBits();
    // Goes back to the state game_draw was taken from, so the next draw matches only if Emit used
    // none.
    Random::InitState(seed);
    e.ps().Emit(5);
    EXPECT_EQ(Random::NextBits(), game_draw) << "emitting draws nothing from the game's sequence";
    std::vector<float> out;
    for (const Particle& p : e.ps().particles()) out.push_back(p.velocity.x);
    return out;
  };
  // A randomSeed of 0 leaves the choice to the app's seed.
  EXPECT_EQ(first_positions(7, 0), first_positions(7, 0)) << "the app seed decides";
  EXPECT_NE(first_positions(7, 0), first_positions(8, 0));
  EXPECT_EQ(first_positions(7, 99), first_positions(8, 99)) << "an own seed wins over the app's";
}

TEST(ParticleSystem, LocalParticlesRideWithTheEmitterWorldOnesStayBehind) {
  for (ParticleSpace space : {ParticleSpace::local, ParticleSpace::world}) {
    Emitter e([space](ParticleSystem& ps) {
      ps.simulationSpace = space;
      // No speed and no radius put the particle exactly at the emitter's origin, so its later
      // position depends on the move alone.
      ps.startSpeed = {0, 0};
      ps.shapeRadius = 0;
      ps.startLifetime = {10, 10};
    });
    e.Frames(1);
    e.ps().Emit(1);
    e.object().transform().SetPosition({5, 0, 0});
    e.Frames(1);
    const Vector3 at = e.ps().WorldPosition(e.ps().particles().front());
    if (space == ParticleSpace::local)
      EXPECT_NEAR(at.x, 5, 1e-4f) << "local space moves with the emitter";
    else
      EXPECT_NEAR(at.x, 0, 1e-4f) << "world space stays where it was born";
  }
}

TEST(ParticleSystem, WorldParticlesInheritTheEmittersVelocity) {
  const struct {
    float inherit;
    float expected_vx;
  } cases[] = {{0, 0}, {1, 6}, {0.5f, 3}};
  for (const auto& c : cases) {
    Emitter e([&](ParticleSystem& ps) {
      ps.simulationSpace = ParticleSpace::world;
      ps.inheritVelocity = c.inherit;
      ps.startSpeed = {0, 0};
      ps.emissionRate = 30;
      ps.startLifetime = {10, 10};
    });
    e.Frames(1);
    e.ps().Play();
    // The emitter moves 0.2 m a frame along +x: 6 m/s.
    for (int i = 1; i <= 5; ++i) {
      e.object().transform().SetPosition({0.2f * static_cast<float>(i), 0, 0});
      e.Frames(1);
    }
    ASSERT_FALSE(e.ps().particles().empty());
    EXPECT_NEAR(e.ps().particles().back().velocity.x, c.expected_vx, 1e-3f) << c.inherit;
  }
}

TEST(ParticleSystem, GravityAndDragShapeTheFlight) {
  Emitter e([](ParticleSystem& ps) {
    ps.startSpeed = {0, 0};
    ps.shapeRadius = 0;
    ps.startLifetime = {10, 10};
    ps.gravityModifier = 1;
  });
  e.Frames(1);
  e.ps().Emit(1);
  e.Frames(30);
  EXPECT_NEAR(e.ps().particles().front().velocity.y, -9.81f, 1e-3f) << "one second of falling";
  e.ps().gravityModifier = 0;
  e.ps().drag = 3;
  e.Frames(30);
  // Decay at 3 per second leaves e^-3, about 5 %, after 30 frames; a limit of 10 % leaves room for
  // how the drag is stepped.
  EXPECT_LT(std::abs(e.ps().particles().front().velocity.y), 9.81f * 0.1f) << "drag slows it";
}

TEST(ParticleSystem, FadesAndGrowsOverItsLife) {
  Emitter e([](ParticleSystem& ps) {
    ps.startSize = {1, 1};
    ps.endSize = 3;
    ps.fadeIn = 0.1f;
    ps.fadeOut = 0.5f;
    ps.startColor = {{1, 1, 1, 0.8f}, {1, 1, 1, 0.8f}};
  });
  Particle p;
  p.size = 1;
  p.lifetime = 2;
  p.color = {1, 1, 1, 0.8f};
  // Fades are fractions of the 2 s lifetime. Age 0.1 is 5 % of it, half of the 10 % fade-in, so
  // alpha is 0.4; age 1.5 is 75 %, halfway through a fade-out that takes the last 50 %. Size runs
  // straight from 1 to 3.
  const struct {
    float age, size, alpha;
  } cases[] = {{0, 1, 0},    {0.1f, 1.1f, 0.4f}, {0.2f, 1.2f, 0.8f},
               {1, 2, 0.8f}, {1.5f, 2.5f, 0.4f}, {2, 3, 0}};
  for (const auto& c : cases) {
    p.age = c.age;
    EXPECT_NEAR(e.ps().SizeAt(p), c.size, 1e-4f) << c.age;
    EXPECT_NEAR(e.ps().ColorAt(p).a, c.alpha, 1e-4f) << c.age;
  }
}

TEST(ParticleSystem, PrewarmStartsFullOnceTheEmitterIsPlaced) {
  Emitter e([](ParticleSystem& ps) {
    ps.prewarm = true;
    ps.emissionRate = 10;
    ps.startLifetime = {1, 1};
    ps.duration = 2;
    ps.simulationSpace = ParticleSpace::world;
    ps.startSpeed = {0, 0};
    ps.shapeRadius = 0;
    // Play comes before the emitter is moved, so prewarming has to wait for the first frame;
    // particles made here would sit at z = 0.
    ps.Play();
  });
  e.object().transform().SetPosition({0, 0, 40});
  e.Frames(1);
  // Ten per second living 1 s settle at 10, and the bound allows for one at the very edge of its
  // life.
  EXPECT_GE(e.ps().particleCount(), 9);
  for (const Particle& p : e.ps().particles()) EXPECT_NEAR(p.position.z, 40, 1e-4f);
}

}  // namespace
}  // namespace fp
