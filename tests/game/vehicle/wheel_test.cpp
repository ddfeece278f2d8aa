#include "game/vehicle/wheel.h"

#include "engine/core/scene.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/rigidbody.h"
#include "game/vehicle/car_dynamics.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

// ------------------------------------------------------------ tyre curves ----

struct LongitudinalCase {
  float Fz;    // kN
  float slip;  // %
  float grip;
  float force;  // N, worked out by hand from the formula
};

TEST(TireForces, LongitudinalMagicFormulaMatchesHandValues) {
  // Default b set. At 5 kN: D = -80*25 + 1950*5 = 7750, C = 1.5,
  // B = (23.3*25 + 390*5) e^-0.25 / (1.5*7750) = 0.16966, E = 0.055*5 - 0.024 = 0.251.
  const LongitudinalCase cases[] = {
      {5, 5, 1, 6542.31f},                    // below the peak
      {5, 10, 1, 7707.46f},                   // near the peak (D = 7750)
      {5, -5, 1, -6542.31f},                  // odd in slip
      {2, 3, 1, 2071.92f},                    // light load: D = 3580
      {10, 20, 1, 11110.74f},                 // past the peak at 10 kN: D = 11500
      {5, 5, 0.5f, 3853.73f},                 // half grip halves the peak, keeps the slope at 0
      {5, 0, 1, 0},           {0, 10, 1, 0},  // no load: no force (the formula would divide by 0)
      {5, 10, 0, 0},                          // no grip
  };
  for (const auto& c : cases) {
    const float f = LongitudinalTireForce(kDefaultTireB, c.Fz, c.slip, c.grip);
    EXPECT_NEAR(f, c.force, 0.5f) << "Fz " << c.Fz << " kN, slip " << c.slip << " %, grip "
                                  << c.grip;
  }
}

struct LateralCase {
  float Fz;      // kN
  float angle;   // deg
  float camber;  // deg
  float grip;
  float force;  // N, worked out by hand from the formula
};

TEST(TireForces, LateralMagicFormulaMatchesHandValues) {
  // Default a set. At 5 kN: D = -40*25 + 1600*5 = 7000, C = 1.5,
  // BCD = 2600 sin(2 atan(5/8.7)) = 2246, E = -0.24*5 + 1 = -0.2,
  // Sh = -0.0013*5 - 0.06 = -0.0665 deg, Sv = 17.8*5 - 2.4 = 86.6 N (no camber).
  const LateralCase cases[] = {
      {5, 4, 0, 1, 6240.30f}, {5, -4, 0, 1, -6151.60f},  // the shifts make the curve lopsided
      {5, 0, 0, 1, -62.77f},                             // shifted off the origin
      {3, 2, 0, 1, 2715.38f}, {5, 4, -3, 1, 6828.83f},   // camber: Sh = 0.0235, Sv = 728.45
      {5, 4, 2, 1, 5695.75f}, {5, 4, 0, 0.5f, 3585.10f}, {0, 4, 0, 1, 0},  // no load: no force
  };
  for (const auto& c : cases) {
    const float f = LateralTireForce(kDefaultTireA, c.Fz, c.angle, c.camber, c.grip);
    EXPECT_NEAR(f, c.force, 0.5f) << "Fz " << c.Fz << " kN, angle " << c.angle << " deg, camber "
                                  << c.camber << ", grip " << c.grip;
  }
}

TEST(TireForces, PAStaysCloseToArctangentAndKeepsItsEnds) {
  for (float x : {0.0f, 0.1f, 0.5f, 1.0f, 2.0f, 5.0f, 20.0f}) {
    EXPECT_NEAR(PA(x), std::atan(x), 0.016f) << x;
    EXPECT_FLOAT_EQ(PA(-x), -PA(x)) << x;
  }
  EXPECT_NEAR(PA(1e6f), 1.5707963f, 1e-4f);
}

// ------------------------------------------------ pull forces and springs ----

struct SidewaysCase {
  const char* what;
  float v;  // m/s
  float brake_left, brake_right, num2;
  float force;  // N along world x
};

TEST(SidewaysForce, BrakeSteeringGrowsWithSpeedAndDriftAddsNum2TimesSpeed) {
  const SidewaysCase cases[] = {
      {"full left at 5 m/s: (5/9) x -1 x 500 x 3", 5, -1, 0, 0, -833.33f},
      {"full left at 9 m/s: -1 x 500 x 7", 9, -1, 0, 0, -3500},
      {"full left at 1 m/s: below the 2 m/s start", 1, -1, 0, 0, 0},
      {"full right at 9 m/s", 9, 0, 1, 0, 3500},
      {"half left at 20 m/s", 20, -0.5f, 0, 0, -4500},
      {"the speed term stops at 32 m/s", 40, -1, 0, 0, -15000},
      {"drift 0.3 at 4 m/s", 4, 0, 0, 0.3f, 1.2f},
      {"drift below 1 m/s goes with v^2", 0.5f, 0, 0, 0.3f, 0.075f},
      {"steering and drift add", 9, -1, 0, 0.3f, -3497.3f},
      {"nothing steers, nothing drifts", 12, 0, 0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(SidewaysForce(c.v, c.brake_left, c.brake_right, 500, c.num2), c.force, 0.01f)
        << c.what;
}

TEST(DamperForce, FastBandsTakeOverAtTheTransitionSpeedWithoutAJump) {
  // bump 4000, rebound 6000 N s/m, fast factors 0.3 and 0.5, transition 0.3 m/s
  struct Case {
    float u, force;
  } cases[] = {
      {0.2f, 800},                     // slow bump
      {0.3f, 1200},                    // the transition, from both sides
      {0.5f, 1440},                    // 1200 + 0.2 x 4000 x 0.3
      {-0.2f, -1200},                  // slow rebound
      {-0.3f, -1800}, {-0.5f, -2400},  // -1800 - 0.2 x 6000 x 0.5
      {0, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(DamperForce(c.u, 4000, 6000, 0.3f, 0.5f, 0.3f), c.force, 0.01f) << c.u;
}

TEST(RearSlipDivisor, SmallRearSlipAnglesGrowUpToOneOverFactor) {
  // ideal slip angle 8 deg: h = 4 deg
  struct Case {
    float previous, factor, divisor;
  } cases[] = {
      {0, 0.25f, 0.25f},                   // four times the slip angle
      {2, 0.25f, 0.625f},                  // halfway to h
      {-2, 0.25f, 0.625f}, {4, 0.25f, 1},  // at h and beyond: unchanged
      {10, 0.25f, 1},      {0, 1, 1},      // the front carries its design load
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(RearSlipDivisor(c.previous, 8, c.factor), c.divisor)
        << c.previous << " deg at factor " << c.factor;
}

TEST(TireStiffness, FollowsSizeAndPressureWithAFloorOnTheSideStiffness) {
  struct Case {
    const char* what;
    float radius, rim, width, mass, pressure, optimal;
    TireStiffness expected;
  } cases[] = {
      // 1.5 x 0.25 x 0.3 x 150000 / 0.15; 1.2 sqrt(80 x 112500); 1.5 x 0.5 x 198 x 1000
      {"truck tyre", 0.45f, 0.3f, 0.3f, 80, 150, 200, {0.15f, 112500, 3600, 148500, 297000}},
      {"soft narrow tyre hits the floor",
       0.3f,
       0.25f,
       0.1f,
       50,
       10,
       10,
       {0.05f, 6000, 657.27f, 20000, 40000}},
      {"no pressure", 0.4f, 0.294f, 0.25f, 50, 0, 200, {0.106f, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const TireStiffness s =
        ComputeTireStiffness(c.radius, c.rim, c.width, c.mass, c.pressure, c.optimal);
    EXPECT_NEAR(s.sidewallHeight, c.expected.sidewallHeight, 1e-5f) << c.what;
    EXPECT_NEAR(s.verticalTireStiffness, c.expected.verticalTireStiffness, 1) << c.what;
    EXPECT_NEAR(s.tireDampingRate, c.expected.tireDampingRate, 0.1f) << c.what;
    EXPECT_NEAR(s.lateralTireStiffness, c.expected.lateralTireStiffness, 1) << c.what;
    EXPECT_NEAR(s.longitudinalTireStiffness, c.expected.longitudinalTireStiffness, 1) << c.what;
  }
}

// -------------------------------------------------------- surface lookup ----

const PhysicMaterial kConcrete{"Concrete"};
const PhysicMaterial kGrass{"Grass"};
const PhysicMaterial kMud{"Mud"};
const PhysicMaterial kDirt{"Dirt"};

std::vector<MyPhysicMaterial> Surfaces() {
  return {{&kConcrete, 0.8f, 0.015f, 1, true, true, false, SurfaceType::track},
          {&kGrass, 0.6f, 0.03f, 0.9f, false, true, false, SurfaceType::grass},
          {&kMud, 0.5f, 0.05f, 0.7f, false, false, true, SurfaceType::sand},
          {&kDirt, 1.05f, 0.02f, 1, true, true, false, SurfaceType::offroad}};
}

TEST(FindSurfaceEntry, MatchesByNameAndFallsBackToTheFirstEntry) {
  const std::vector<MyPhysicMaterial> entries = Surfaces();
  const PhysicMaterial same_name_elsewhere{"Dirt", 0.1f, 0.1f, 0};
  const PhysicMaterial unknown{"Ice"};
  EXPECT_EQ(FindSurfaceEntry(entries, &kGrass), 1);
  EXPECT_EQ(FindSurfaceEntry(entries, &same_name_elsewhere), 3);
  EXPECT_EQ(FindSurfaceEntry(entries, &unknown), 0);
  EXPECT_EQ(FindSurfaceEntry(entries, nullptr), 0);
  EXPECT_EQ(FindSurfaceEntry({}, &kGrass), -1);
}

// A wheel under a vehicle body with the four surfaces above.
class WheelSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<test::HeadlessApp>([this](Scene& scene) {
      GameObject* car = scene.CreateGameObject("Car");
      car->AddComponent<Rigidbody>()->useGravity = false;
      cd = car->AddComponent<CarDynamics>();
      cd->controller = "";
      cd->physicMaterials = Surfaces();
      wheel = scene.CreateGameObject("Wheel", &car->transform())->AddComponent<Wheel>();
    });
    app->RunFrames(1);
  }

  std::unique_ptr<test::HeadlessApp> app;
  CarDynamics* cd = nullptr;
  Wheel* wheel = nullptr;
};

TEST_F(WheelSurfaceTest, TakesTheMatchingEntryAndFollowsItsGripUntilItTakesADirtyOne) {
  wheel->LookUpSurface(&kGrass);
  EXPECT_FLOAT_EQ(wheel->grip, 0.6f);
  EXPECT_FLOAT_EQ(wheel->rollingFrictionCoefficient, 0.03f);
  EXPECT_FLOAT_EQ(wheel->staticFrictionCoefficient, 0.9f);
  EXPECT_FALSE(wheel->isSkidSmoke);
  EXPECT_EQ(wheel->surfaceType, SurfaceType::grass);

  const PhysicMaterial ice{"Ice"};
  wheel->LookUpSurface(&ice);
  EXPECT_FLOAT_EQ(wheel->grip, 0.8f) << "no match: entry 0";
  EXPECT_EQ(wheel->surfaceType, SurfaceType::track);

  // The pull tunes entry 3 after the wheels have started; a clean wheel follows.
  wheel->LookUpSurface(&kDirt);
  EXPECT_FLOAT_EQ(wheel->grip, 1.05f);
  cd->physicMaterials[3].grip = 1.08f;
  wheel->LookUpSurface(&kDirt);
  EXPECT_FLOAT_EQ(wheel->grip, 1.08f);

  wheel->LookUpSurface(&kMud);
  EXPECT_TRUE(wheel->isDirty);
  EXPECT_FLOAT_EQ(wheel->grip, 0.5f);
  cd->physicMaterials[2].grip = 0.9f;
  wheel->LookUpSurface(&kMud);
  wheel->LookUpSurface(&kConcrete);
  EXPECT_FLOAT_EQ(wheel->grip, 0.5f) << "a dirty wheel keeps its entry";
  EXPECT_EQ(wheel->surfaceType, SurfaceType::sand);
  EXPECT_FALSE(wheel->isSkidMark);
}

}  // namespace
}  // namespace fp
