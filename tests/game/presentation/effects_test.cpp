/*
 * Particle emitters for exhaust, dirt and fire are checked first through plain rule functions with
 * exact numbers, then on objects in a headless scene. A scene test writes rpm, heat or tyre speed
 * into a disabled drivetrain, steps frames and reads the settings the effect wrote to its particle
 * system. Several exhaust modes start at random, so those tests count frames and accept a range
 * around the expected number. The last group lets the rig builder dress a bare vehicle and checks
 * which emitters it adds, where they sit and which of them wait to be switched on.
 */
#include "content/vehicle_rig.h"
#include "engine/core/scene.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "game/presentation/dirt.h"
#include "game/presentation/exhaust.h"
#include "game/pull/controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

// ---- Exhaust rules as plain functions

TEST(ExhaustRulesTest, DieselFlameShowsOnlyAboveHeatEight) {
  struct Case {
    float heat, timer, alpha;
  };
  // Above the threshold the alpha is the absolute sine of the timer in radians: sin(4) is -0.757,
  // so 0.757 is expected. At timer 0 even a hot flame is invisible.
  const Case cases[] = {
      {0, 1, 0},
      {8, 1, 0},  // at 8 exactly it stays invisible
      {8.01f, 1, std::abs(std::sin(1.0f))},
      {10, 4, std::abs(std::sin(4.0f))},  // |sin| never goes negative
      {10, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DieselFlameAlpha(c.heat, c.timer), c.alpha, 1e-6f) << c.heat << " " << c.timer;
}

TEST(ExhaustRulesTest, DieselStacksIdleAtTenExceptTrucksWhichStopSmoking) {
  struct Case {
    float r;
    bool truck;
    float rate;
  };
  // Above a quarter of full speed the rate is the ratio times the maximum, here 100. At or below
  // it the proportion is dropped: 0.25 gives the idle rate of 10, not 25, and a truck gives 0. The
  // ratio has no upper limit, so an engine at 1.1 smokes at 110.
  const Case cases[] = {
      {0, false, 10},    {0.2f, false, 10}, {0.25f, false, 10},  // a quarter is still idling
      {0, true, 0},      {0.25f, true, 0},  {0.3f, true, 30},
      {0.5f, false, 50}, {1, false, 100},   {1.1f, true, 110},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(DieselEmissionRate(c.r, 100, c.truck), c.rate) << c.r << " truck " << c.truck;
}

TEST(ExhaustRulesTest, DieselSmokeDarkensWithHeat) {
  const Color start{0.4f, 0.4f, 0.4f, 0.4f}, end{0.0f, 0.1f, 0.2f, 1.0f};
  // Heat over ten is the blend between the two colours, alpha included: at 5, green goes from 0.4
  // halfway to 0.1 and is 0.25.
  const Color half = DieselSmokeColor(start, end, 5);
  EXPECT_FLOAT_EQ(half.r, 0.2f);
  EXPECT_FLOAT_EQ(half.g, 0.25f);
  EXPECT_FLOAT_EQ(half.b, 0.3f);
  EXPECT_FLOAT_EQ(half.a, 0.7f);
  EXPECT_FLOAT_EQ(DieselSmokeColor(start, end, 0).r, 0.4f);
  // A heat of 14 would blend 1.4 of the way and give a blue of 0.12, so the share has to be held
  // at 1.
  EXPECT_FLOAT_EQ(DieselSmokeColor(start, end, 14).b, 0.2f) << "past full heat it stays black";
}

// ---- Exhausts in a scene

struct ExhaustScene {
  Controller* pull = nullptr;
  GameObject* vehicle = nullptr;
  Drivetrain* dt = nullptr;
  VehicleController* vc = nullptr;
  GameObject* stack = nullptr;  // the exhaust point, with the emission switch
  std::vector<Exhaust*> exhausts;
  std::vector<ParticleSystem*> emitters;
  std::unique_ptr<test::HeadlessApp> app;

  // `count` emitters with the flags `setup` gives, under one exhaust point.
  explicit ExhaustScene(const std::function<void(Exhaust&, ParticleSystem&)>& setup,
                        int count = 1) {
    // The scene is built during construction, so the pointers are set before a test writes its
    // first reading.
    app = std::make_unique<test::HeadlessApp>([&](Scene& scene) {
      GameObject* controller = scene.CreateGameObject("Controller");
      controller->SetTag("Controller");
      pull = controller->AddComponent<Controller>();
      pull->SetEnabled(false);
      vehicle = scene.CreateGameObject("Tractor");
      dt = vehicle->AddComponent<Drivetrain>();
      dt->SetEnabled(false);
      // The tests quote the engine speed as a ratio r of this value: 6000 rpm is 0.75.
      dt->maxRPM = 8000;
      vc = vehicle->AddComponent<VehicleController>();
      vc->controller = pull;
      stack = scene.CreateGameObject("Stack", &vehicle->transform());
      stack->transform().SetLocalPosition({0.4f, 2.5f, 1});
      // This component on the exhaust point is the shared switch for the emitters below it.
      stack->AddComponent<ParticleEmission>();
      // The vehicle controller knows a stack through this list, which is how DisableExhausts and
      // Explosion reach it.
      vc->exhausts.emplace_back(stack);
      for (int i = 0; i < count; ++i) {
        GameObject* object =
            scene.CreateGameObject("Emitter" + std::to_string(i), &stack->transform());
        // Turns the emitter's forward axis straight up. The second vector must not be parallel to
        // the first, so world up cannot serve here.
        object->transform().SetRotation(LookRotation({0, 1, 0}, {0, 0, -1}));
        auto* ps = object->AddComponent<ParticleSystem>();
        auto* e = object->AddComponent<Exhaust>();
        // Flags and particle settings are in place before the first frame, so the exhaust starts
        // up with them.
        setup(*e, *ps);
        emitters.push_back(ps);
        exhausts.push_back(e);
      }
    });
  }
  ParticleSystem& ps() { return *emitters.front(); }
  Exhaust& ex() { return *exhausts.front(); }
  // The readings hold until the next call. Heat and road speed fall back to 0 when they are left
  // out, so a call that gives just the rpm also cools the engine and stops the vehicle.
  void Engine(float rpm, float heat = 0, float velo = 0) {
    dt->rpm = rpm;
    dt->engine_temp = heat;
    dt->velo = velo;
  }
  // Steps the frames itself and looks at the first emitter after each one. The result counts
  // frames and not starts, so an emission that lasts three frames adds three.
  int FramesPlaying(int frames) {
    int playing = 0;
    for (int i = 0; i < frames; ++i) {
      app->RunFrames(1);
      if (ps().isEmitting()) ++playing;
    }
    return playing;
  }
};

TEST(ExhaustTest, DieselFlameFlickersWithTheTimerOnlyWhenHot) {
  ExhaustScene s([](Exhaust& e, ParticleSystem& ps) {
    e.turbo_diesel = true;
    e.diesel_flame = true;
    ps.startColor = {{1, 0.5f, 0.1f, 0.9f}, {1, 0.6f, 0.2f, 0.8f}};
  });
  // Exactly at the threshold, where the flame has to stay hidden even at high rpm.
  s.Engine(7000, 8);
  s.app->RunFrames(10);
  EXPECT_EQ(s.ps().startColor.min.a, 0);
  EXPECT_EQ(s.ps().startColor.max.a, 0);
  s.Engine(7000, 9.5f);
  s.app->RunFrames(20);
  // The expected alpha comes from the exhaust's own timer, so the test does not depend on the
  // exact sum of the frame times.
  const float alpha = std::abs(std::sin(s.ex().timer));
  // The 20 hot frames are about 0.67 s, so a timer above 0.9 shows that it was already running in
  // the 10 frames when the flame was hidden.
  EXPECT_GT(s.ex().timer, 0.9f);
  EXPECT_NEAR(s.ps().startColor.min.a, alpha, 1e-5f);
  EXPECT_NEAR(s.ps().startColor.max.a, alpha, 1e-5f);
  EXPECT_FLOAT_EQ(s.ps().startColor.min.r, 1) << "only the alpha changes";
  EXPECT_FLOAT_EQ(s.ps().startColor.max.g, 0.6f);
  EXPECT_EQ(s.ps().simulationSpace, ParticleSpace::local) << "a flame stays on its stack";
}

TEST(ExhaustTest, DieselPlumeFollowsSpeedAndHeatAndStaysUpright) {
  ExhaustScene s([](Exhaust& e, ParticleSystem&) {
    e.turbo_diesel = true;
    e.StartColor = {0.5f, 0.5f, 0.5f, 0.4f};
    e.Endcolor = {0.1f, 0.1f, 0.1f, 0.8f};
    e.turbo_max_emission_rate = 120;
  });
  s.Engine(6000, 5);  // r = 0.75
  s.app->RunFrames(1);
  // 0.75 of the maximum rate of 120.
  EXPECT_FLOAT_EQ(s.ps().emissionRate, 90);
  // A heat of 5 blends halfway: from 0.5 to 0.1 is 0.3, and the alpha from 0.4 to 0.8 is 0.6.
  EXPECT_NEAR(s.ps().startColor.min.r, 0.3f, 1e-6f);
  EXPECT_NEAR(s.ps().startColor.max.a, 0.6f, 1e-6f);
  EXPECT_EQ(s.ps().simulationSpace, ParticleSpace::world) << "plain smoke trails the vehicle";
  EXPECT_FLOAT_EQ(s.ps().inheritVelocity, 1);
  // The vehicle tips back in a wheelie; the plume still rises straight up.
  s.vehicle->transform().SetEulerAngles({-20, 10, 5});
  s.app->RunFrames(1);
  EXPECT_NEAR(s.ps().transform().forward().y, 1, 1e-5f);
}

TEST(ExhaustTest, FastDieselSmokeShortensWithSpeed) {
  ExhaustScene s([](Exhaust& e, ParticleSystem&) {
    e.turbo_diesel = true;
    e.diesel_fast = true;
  });
  s.Engine(4000);  // r = 0.5
  s.app->RunFrames(1);
  // Both ends of the range are equal, so the speed has no random spread.
  EXPECT_FLOAT_EQ(s.ps().startSpeed.min, 10);
  EXPECT_FLOAT_EQ(s.ps().startSpeed.max, 10);
  // That is 0.1125 s. At a speed of 10 the smoke gets little more than one unit away before it
  // fades.
  EXPECT_FLOAT_EQ(s.ps().startLifetime.max, 0.5f * 0.125f + 0.05f);
  EXPECT_EQ(s.ps().simulationSpace, ParticleSpace::local);
}

TEST(ExhaustTest, EachEmitterGetsItsOwnMaterialInItsRenderQueue) {
  MaterialRef shared = MakeParticleMaterial("Smoke", "Particles/smoke", BlendMode::alpha, 3100);
  int made = 0;
  ExhaustScene s(
      [&](Exhaust& e, ParticleSystem& ps) {
        e.turbo_diesel = true;
        // The emitters are set up in order, so the first gets 31000 and the second 31001.
        e.rq = 31000 + made++;
        ps.material = shared;
      },
      2);
  s.app->RunFrames(1);
  // The queue belongs to the material, so with one material in common both emitters would end up
  // in the same queue.
  EXPECT_EQ(s.emitters[0]->material->queue(), 31000);
  EXPECT_EQ(s.emitters[1]->material->queue(), 31001);
  EXPECT_EQ(shared->queue(), 3100) << "the shared material is left as it was";
}

TEST(ExhaustTest, TheExhaustSwitchStopsEveryModeForGood) {
  const std::function<void(Exhaust&)> modes[] = {
      [](Exhaust& e) { e.turbo_diesel = true; },
      [](Exhaust& e) { e.v8 = true; },
      [](Exhaust& e) { e.turbine = true; },
      [](Exhaust& e) { e.allison_smoke = true; },
  };
  for (const auto& mode : modes) {
    ExhaustScene s([&](Exhaust& e, ParticleSystem&) { mode(e); });
    // Full revs and full heat, so a silent emitter cannot be put down to an engine at rest.
    s.Engine(8000, 10);
    s.app->RunFrames(30);
    s.vc->DisableExhausts();
    // 120 frames are four seconds. The modes that start at random would have had many chances to
    // start again in that time.
    EXPECT_EQ(s.FramesPlaying(120), 0);
  }
}

TEST(ExhaustTest, ExhaustsStopTwoSecondsAfterAnExplosionAtRest) {
  ExhaustScene s([](Exhaust& e, ParticleSystem&) { e.turbo_diesel = true; });
  s.Engine(5000, 9);
  s.app->RunFrames(5);
  ASSERT_TRUE(s.ps().isEmitting());
  s.vc->Explosion();
  // The engine is dead and the vehicle stands still. The heat stays high, so the smoke does not
  // end because the engine has cooled.
  s.Engine(0, 10, 0);
  s.app->RunFrames(55);  // 1.83 s
  EXPECT_TRUE(s.ps().isEmitting()) << "still smoking while the engine dies";
  // 65 frames since the explosion are 2.17 s, just past the two seconds.
  s.app->RunFrames(10);
  EXPECT_FALSE(s.ps().isEmitting());
}

TEST(ExhaustTest, V8PuffsComeMoreOftenAtHighRevsAndNeverAtRest) {
  ExhaustScene s([](Exhaust& e, ParticleSystem& ps) {
    e.v8 = true;
    ps.loop = false;
    // Shorter than one frame of 1/30 s, so a puff has run out by the next frame and the count of
    // frames is close to the count of puffs.
    ps.duration = 0.03f;
    ps.playOnAwake = false;
  });
  s.Engine(0);
  EXPECT_EQ(s.FramesPlaying(60), 0);
  s.Engine(8000);  // a puff starts in a tenth of the frames
  const int puffs = s.FramesPlaying(300);
  // About 30 of the 300 frames should start a puff. The wide limits allow for chance and still
  // rule out an exhaust that is silent or runs all the time.
  EXPECT_GT(puffs, 10);
  EXPECT_LT(puffs, 70);
}

TEST(ExhaustTest, TurbineGlowsAtPartLoadAndFadesAtFullPower) {
  ExhaustScene s([](Exhaust& e, ParticleSystem& ps) {
    // Looping is off at first, so a loop flag found on later was set by the exhaust.
    e.turbine = true;
    e.turbine_always_lit = false;
    ps.loop = false;
    ps.playOnAwake = false;
    ps.startColor = {{1, 0.5f, 0.2f, 0.4f}, {1, 0.5f, 0.2f, 0.4f}};
  });
  s.Engine(1600);  // r = 0.2: out
  EXPECT_EQ(s.FramesPlaying(30), 0);
  // The rate and the lifetime follow the engine even while the turbine is out: 25 * 0.2 is 5.
  EXPECT_FLOAT_EQ(s.ps().emissionRate, 25 * 0.2f);
  EXPECT_FLOAT_EQ(s.ps().startLifetime.min, 0.2f);
  s.Engine(6800);  // r = 0.85: lit, looping, nearly invisible
  s.app->RunFrames(1);
  EXPECT_TRUE(s.ps().isPlaying());
  EXPECT_TRUE(s.ps().loop);
  // The alpha started at 0.4, so the exhaust has lowered it at this high load.
  EXPECT_FLOAT_EQ(s.ps().startColor.max.a, 0.01f);
  // r = 0.125, below the range in which the turbine is lit, so a flame that was looping has to be
  // stopped.
  s.Engine(1000);
  s.app->RunFrames(1);
  EXPECT_FALSE(s.ps().isEmitting());
}

TEST(ExhaustTest, AnAlwaysLitTurbineLoopsFromPartLoad) {
  ExhaustScene s(
      [](Exhaust& e, ParticleSystem& ps) {
        e.turbine = true;
        e.turbine_always_lit = true;
        ps.loop = false;
        ps.playOnAwake = false;
      },
      60);
  s.Engine(4000);  // r = 0.5
  s.app->RunFrames(2);
  int lit = 0, cleared = 0;
  // The flag is read after the start, when some emitters have already lost it. Those are counted,
  // but nothing is expected of their particle systems.
  for (size_t i = 0; i < s.exhausts.size(); ++i) {
    if (s.exhausts[i]->turbine_always_lit) {
      ++lit;
      EXPECT_TRUE(s.emitters[i]->isPlaying());
      EXPECT_TRUE(s.emitters[i]->loop);
    } else {
      ++cleared;
    }
  }
  // One in ten loses the always-lit flag at start.
  EXPECT_GT(lit, 45);
  // Of 60 emitters about six should lose the flag. The chance that none does is 0.9^60, roughly
  // 0.2 %, which is why so many are built.
  EXPECT_GT(cleared, 0);
}

TEST(ExhaustTest, AeroSmokeOnlyAboveHalfSpeed) {
  ExhaustScene s([](Exhaust& e, ParticleSystem& ps) {
    e.allison_smoke = true;
    ps.playOnAwake = false;
  });
  s.Engine(4000);  // r = 0.5 exactly
  // The limit itself does not count as above half speed, so sixty frames at 0.5 must all stay
  // silent.
  EXPECT_EQ(s.FramesPlaying(60), 0);
  s.Engine(8000);  // started in about half the frames
  const int frames = s.FramesPlaying(200);
  // Around 100 of the 200 frames are expected.
  EXPECT_GT(frames, 60);
  EXPECT_LT(frames, 140);
}

TEST(ExhaustTest, AeroFlameResizesEveryTenthOfASecondAndBackfiresOnlyAtPartLoad) {
  ExhaustScene s([](Exhaust& e, ParticleSystem& ps) {
    e.allison_flame = true;
    ps.playOnAwake = false;
    // A burst of 0.05 s spans more than one frame of 1/30 s, which matters for how bursts are
    // counted below.
    ps.duration = 0.05f;
  });
  s.Engine(8000, 0, 10);  // full power on the move: no backfires
  EXPECT_EQ(s.FramesPlaying(600), 0);
  // The timer starts over at each resize, so it stays near or below a tenth of a second. The small
  // margin is for rounding.
  EXPECT_LE(s.ex().timer, 0.1f + 1e-4f);
  // The new lifetime and size are random, so their ranges are checked: 0.05 to 0.5 and 0.3 to 0.7.
  EXPECT_GE(s.ps().startLifetime.min, 0.05f);
  EXPECT_LE(s.ps().startLifetime.max, 0.5f);
  EXPECT_GE(s.ps().startSize.min, 0.3f);
  EXPECT_LE(s.ps().startSize.max, 0.7f);
  s.Engine(8000, 0, 0);  // standing: the odd burst, 1 in 200 frames
  int started = 0;
  for (int i = 0; i < 1500; ++i) {
    // A start is a change from not playing to playing. Counting the frames that play would count a
    // longer burst twice.
    const bool was = s.ps().isPlaying();
    s.app->RunFrames(1);
    if (!was && s.ps().isPlaying()) ++started;
  }
  // 1500 frames at 1 in 200 make about 7 or 8 bursts.
  EXPECT_GT(started, 0);
  EXPECT_LT(started, 30);
}

// ---- Dirt

TEST(DirtRulesTest, DirtBuildsUpSlowlyAndDiesAwayQuickly) {
  struct Case {
    float current, v, prev;
    bool dust;
    float rate;
  };
  // The low-speed rule comes before the rising one: 5 m/s after 4 is rising, yet it halves the gap
  // to 0. Dust grows by 0.25 % when rising and otherwise moves a tenth of the way, as in 40 + (25
  // - 40) / 10 = 38.5. Its goal at 15 m/s is 25, half of the 50 at 30 m/s.
  const Case cases[] = {
      {0, 30, 29, false, 10},     // rising: 1 % of the way to 1000
      {0, 30, 30, false, 500},    // steady: half the way
      {100, 4, 5, false, 50},     // too slow to throw: half the gap to 0
      {100, 5, 4, false, 50},     // 5 m/s exactly is still too slow
      {0, 30, 0, true, 0.125f},   // dust: 0.25 % of the way to 50
      {40, 15, 20, true, 38.5f},  // falling: a tenth of the way to 25
      {10, 0, 0, true, 9},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DirtEmissionRate(c.current, c.v, c.prev, c.dust), c.rate, 1e-4f)
        << c.current << " " << c.v << " " << c.prev << " dust " << c.dust;
}

struct DirtScene {
  Drivetrain* dt = nullptr;
  ParticleSystem *dirt = nullptr, *dust = nullptr, *front = nullptr;
  std::unique_ptr<test::HeadlessApp> app;

  DirtScene() {
    app = std::make_unique<test::HeadlessApp>([&](Scene& scene) {
      GameObject* controller = scene.CreateGameObject("Controller");
      controller->SetTag("Controller");
      auto* pull = controller->AddComponent<Controller>();
      pull->SetEnabled(false);
      // Three different channel values, so light applied to the wrong channel would show in the
      // colours.
      pull->ambient_light = {0.5f, 0.8f, 1.0f, 1};
      GameObject* vehicle = scene.CreateGameObject("Tractor");
      dt = vehicle->AddComponent<Drivetrain>();
      dt->SetEnabled(false);
      // Builds one emitter on the vehicle. The flags are set before the first frame, because
      // lifetime, particle limit and colour depend on them at the start.
      const auto emitter = [&](const char* name, bool is_dust, bool is_front) {
        GameObject* object = scene.CreateGameObject(name, &vehicle->transform());
        auto* ps = object->AddComponent<ParticleSystem>();
        // Starts at zero, so any emission seen later comes from the dirt rule.
        ps->emissionRate = 0;
        ps->startColor = {{0.8f, 0.6f, 0.4f, 1}, {1, 1, 1, 0.5f}};
        auto* d = object->AddComponent<Dirt>();
        d->is_dustcloud = is_dust;
        d->is_front_wheel = is_front;
        return ps;
      };
      dirt = emitter("Dirt", false, false);
      dust = emitter("Dust", true, false);
      front = emitter("FrontDirt", false, true);
    });
  }
};

TEST(DirtTest, StartSettingsByKindAndWheel) {
  DirtScene s;
  s.app->RunFrames(1);
  // The emitter on a front wheel gets a longer life, 0.5 against 0.2.
  EXPECT_FLOAT_EQ(s.dirt->startLifetime.max, 0.2f);
  EXPECT_FLOAT_EQ(s.front->startLifetime.min, 0.5f);
  EXPECT_EQ(s.dirt->maxParticles, 200);
  EXPECT_EQ(s.dust->maxParticles, 25);
  EXPECT_EQ(s.dirt->material->queue(), 3098);
  // Thrown dirt takes the scene's light; the dust keeps its colour.
  EXPECT_FLOAT_EQ(s.dirt->startColor.min.r, 0.4f);
  // The light multiplies channel by channel: 0.8 * 0.5 = 0.4 for red and 0.6 * 0.8 = 0.48 for
  // green, while a blue of 1 stays 1.
  EXPECT_FLOAT_EQ(s.dirt->startColor.min.g, 0.48f);
  EXPECT_FLOAT_EQ(s.dirt->startColor.max.b, 1);
  EXPECT_FLOAT_EQ(s.dust->startColor.min.r, 0.8f);
}

TEST(DirtTest, EmissionFollowsTheDrivenTyresSurfaceSpeed) {
  DirtScene s;
  // The speed goes from 0 to 30 between two frames, so the first frame counts as rising and uses
  // the slow 1 %.
  s.dt->wheelTireVelo = 30;
  s.app->RunFrames(1);
  EXPECT_NEAR(s.dirt->emissionRate, 10, 1e-3f) << "rising from rest: 1 % of 1000";
  s.app->RunFrames(1);  // steady now: half the way
  // 10 plus half of the remaining 990.
  EXPECT_NEAR(s.dirt->emissionRate, 505, 1e-2f);
  // The gap of 495 is halved twenty times, which leaves less than 0.001.
  s.app->RunFrames(20);
  EXPECT_NEAR(s.dirt->emissionRate, 1000, 0.01f);
  s.dt->wheelTireVelo = 4;  // the tyres bite: it dies away in a few frames
  s.app->RunFrames(6);
  // Below the throwing speed the rate halves in every frame: six frames give 1000 / 64 = 15.6,
  // under the limit of 16.7.
  EXPECT_LT(s.dirt->emissionRate, 1000 / 60.0f);
  EXPECT_GT(s.dirt->particleCount(), 0) << "the thrown dirt is still in the air";
}

// ---- The rig's emitters on a vehicle

struct RigScene {
  GameObject* car = nullptr;
  VehicleController* vc = nullptr;
  std::unique_ptr<test::HeadlessApp> app;

  // Wheels, axles, transmission and exhaust points are all in place before DressVehicleRig runs,
  // because it chooses the emitters from them. The wheels, the drivetrain and the vehicle
  // controller are disabled, so the vehicle stays as it was built.
  RigScene(Transmissions layout, std::string exhaust_kind, int stacks = 2) {
    app = std::make_unique<test::HeadlessApp>([&](Scene& scene) {
      car = scene.CreateGameObject("Tractor");
      auto* axles = car->AddComponent<Axles>();
      const auto wheel = [&](const char* name, WheelPos pos, Vector3 at) {
        GameObject* object = scene.CreateGameObject(name, &car->transform());
        object->transform().SetLocalPosition(at);
        auto* w = object->AddComponent<Wheel>();
        w->SetEnabled(false);
        w->wheelPos = pos;
        w->radius = 0.8f;
        return w;
      };
      axles->frontAxle.leftWheel = wheel("FL", WheelPos::FRONT_LEFT, {-0.8f, 0.5f, 1.5f});
      axles->frontAxle.rightWheel = wheel("FR", WheelPos::FRONT_RIGHT, {0.8f, 0.5f, 1.5f});
      axles->rearAxle.leftWheel = wheel("RL", WheelPos::REAR_LEFT, {-0.9f, 0.8f, -1.0f});
      axles->rearAxle.rightWheel = wheel("RR", WheelPos::REAR_RIGHT, {0.9f, 0.8f, -1.0f});
      auto* dt = car->AddComponent<Drivetrain>();
      dt->SetEnabled(false);
      dt->transmission = layout;
      vc = car->AddComponent<VehicleController>();
      vc->SetEnabled(false);
      for (int i = 0; i < stacks; ++i) {
        GameObject* stack =
            scene.CreateGameObject("Exhaust" + std::to_string(i), &car->transform());
        // The first stack stands on the left and any further one on the right. With more than two,
        // the others would share the right-hand place.
        stack->transform().SetLocalPosition({i == 0 ? -0.3f : 0.3f, 2.6f, 1.0f});
        stack->AddComponent<ParticleEmission>();
        vc->exhausts.emplace_back(stack);
      }
      VehicleRigSpec spec;
      spec.exhaust_kind = exhaust_kind;
      DressVehicleRig(scene, *car, *vc, spec);
    });
  }
  // The argument includes inactive objects, so an emitter that was built switched off is counted
  // too.
  std::vector<Dirt*> Dirts() const { return car->GetComponentsInChildren<Dirt>(true); }
};

TEST(VehicleRigEffectsTest, DirtFliesOnlyBehindTheDrivenTyres) {
  struct Case {
    Transmissions layout;
    int wheels;
    int front;
  };
  // Columns are the layout, the number of driven wheels and how many of those are front wheels.
  // Rear drive dresses no front wheel, front drive no rear one.
  const Case cases[] = {
      {Transmissions::RWD, 2, 0}, {Transmissions::FWD, 2, 2}, {Transmissions::AWD, 4, 2}};
  for (const Case& c : cases) {
    RigScene s(c.layout, "diesel");
    const std::vector<Dirt*> dirts = s.Dirts();
    ASSERT_EQ(dirts.size(), static_cast<size_t>(2 * c.wheels));  // thrown dirt and dust each
    int dust = 0, front = 0;
    for (const Dirt* d : dirts) {
      dust += d->is_dustcloud ? 1 : 0;
      front += d->is_front_wheel ? 1 : 0;
      const float z = d->transform().localPosition().z;
      // Forward is +z, with the front wheels at 1.5 and the rear wheels at -1.0, so a smaller z
      // lies behind the tyre.
      EXPECT_LT(z, d->is_front_wheel ? 1.5f : -1.0f) << "behind its tyre";
      // Hung on the car and not on the wheel, the emitter does not turn round with the tyre.
      EXPECT_EQ(d->transform().parent(), &s.car->transform());
    }
    EXPECT_EQ(dust, c.wheels);
    // A driven front wheel has two emitters, the thrown dirt and the dust, and both carry the
    // front flag.
    EXPECT_EQ(front, 2 * c.front);
  }
}

TEST(VehicleRigEffectsTest, ExhaustKindsGiveTheirEmitters) {
  struct Case {
    const char* kind;
    std::vector<std::string> flags;  // per emitter of one stack, in order
  };
  // Turns the flags into one string, in a fixed order, so a stack can be compared as a list. A
  // flag too many changes the string just as a missing one does.
  const auto flags = [](const Exhaust& e) {
    std::string f;
    if (e.turbo_diesel) f += "diesel";
    if (e.diesel_fast) f += "+fast";
    if (e.diesel_flame) f += "+flame";
    if (e.diesel_truck) f += "+truck";
    if (e.v8) f += "v8";
    if (e.turbine) f += "turbine";
    if (e.allison_flame) f += "allison_flame";
    if (e.allison_smoke) f += "allison_smoke";
    return f;
  };
  // An empty kind gives the same three emitters as "diesel".
  const Case cases[] = {
      {"diesel", {"diesel", "diesel+fast", "diesel+flame"}},
      {"", {"diesel", "diesel+fast", "diesel+flame"}},
      {"diesel_truck", {"diesel+truck", "diesel+flame"}},
      {"v8", {"v8"}},
      {"allison", {"allison_smoke", "allison_flame"}},
      {"turbine", {"turbine"}},
      {"radial", {"v8", "allison_smoke"}},
      {"steam", {"diesel", "diesel+fast", "diesel+flame"}},  // unknown: logged, a diesel
  };
  for (const Case& c : cases) {
    RigScene s(Transmissions::RWD, c.kind);
    // Every stack has to carry the full set, in the same order as the list.
    for (const Ref<GameObject>& stack : s.vc->exhausts) {
      std::vector<std::string> got;
      for (const Exhaust* e : stack->GetComponentsInChildren<Exhaust>(true)) {
        got.push_back(flags(*e));
        EXPECT_TRUE(e->GetComponent<ParticleSystem>()) << c.kind;
      }
      EXPECT_EQ(got, c.flags) << c.kind;
    }
  }
}

// Indoors the pull deactivates the first exhaust point: every emitter of that
// stack goes with it, the other stack keeps smoking.
TEST(VehicleRigEffectsTest, DeactivatingAnExhaustPointSilencesAllItsEmitters) {
  RigScene s(Transmissions::RWD, "diesel");
  // One frame with both stacks active, so the first is switched off on a running vehicle and not
  // before its start.
  s.app->RunFrames(1);
  s.vc->exhausts.front()->SetActive(false);
  s.app->RunFrames(20);
  // Inactive objects must be included in this search. Otherwise the switched-off stack would
  // return no emitters and the loop would check nothing.
  for (const ParticleSystem* ps :
       s.vc->exhausts.front()->GetComponentsInChildren<ParticleSystem>(true))
    EXPECT_FALSE(ps->isActiveAndEnabled());
  int smoking = 0;
  // Live particles are counted instead of flags, which shows that the other stack really goes on
  // smoking.
  for (const ParticleSystem* ps : s.vc->exhausts.back()->GetComponentsInChildren<ParticleSystem>())
    smoking += ps->particleCount() > 0 ? 1 : 0;
  EXPECT_GT(smoking, 0);
}

TEST(VehicleRigEffectsTest, FireAndSmokeWaitForAnExplosion) {
  RigScene s(Transmissions::RWD, "diesel");
  ASSERT_TRUE(s.vc->flames);
  EXPECT_FALSE(s.vc->flames->activeSelf());
  // Collected while the flames are still inactive, hence the argument to include inactive objects.
  // The same pointers are used again after the switch.
  const std::vector<ParticleSystem*> fire =
      s.vc->flames->GetComponentsInChildren<ParticleSystem>(true);
  EXPECT_EQ(fire.size(), 2u);
  s.vc->flames->SetActive(true);  // as the explosion does
  // Half a second, enough for both emitters to have particles in the air.
  s.app->RunFrames(15);
  for (const ParticleSystem* ps : fire) EXPECT_GT(ps->particleCount(), 0);
}

}  // namespace
}  // namespace fp
