/*
 * Checks the vehicle dynamics at two levels: the weight transfer arithmetic on plain numbers, then
 * a simulated truck in a headless scene. The scene tests share one fixture. Its Build makes the
 * ground, controller, body, axles and wheels, a test writes its inputs straight into the wheels or
 * controller, and Run or RunFrame steps the physics before the results are read back. Build has to
 * come first, because it fills the pointers the other helpers use. The last part repeats one drive
 * at several step lengths, with and without tyre pressure.
 */
#include "game/vehicle/car_dynamics.h"

#include "content/game_layers.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/rigidbody.h"
#include "game/pull/controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/wheel.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace fp {
namespace {

// ------------------------------------------------------- weight transfer ----

TEST(WeightTransfer, RearSlipFactorFallsAsTheFrontUnloads) {
  // Negative because gravity points down: -19620 N, the same figure the next test passes directly.
  const float weight = 2000 * -9.81f;  // N
  struct Case {
    const char* what;
    float front, rear;  // mean wheel loads, N
    float z;            // centre of mass, m forward
    float factor;
  } cases[] = {
      {"loads as designed", 4905, 4905, 0, 1},
      // factor1 = 0.5: |1 - 0.5| off the design ratio
      {"front at half the rear", 3270, 6540, 0, 0.5f},
      {"front lifted", 0, 9810, 0, 0.25f},
      {"front nearly lifted", 500, 9310, 0, 0.25f},
      // design ratio 1.2/0.8 = 1.5 moves to 1.375; actual 1.5: 1.375 - 0.125, clamped to 1
      {"centre of mass forward, loads as designed", 5886, 3924, 0.2f, 1},
  };
  // Each case starts from a fresh WeightTransfer, since the struct keeps its ratios between calls.
  // With front 500 and rear 9310 the load ratio is about 0.054, yet the expected factor is 0.25,
  // so that case and the lifted one both pin the lower limit.
  for (const auto& c : cases) {
    WeightTransfer w;
    UpdateWeightTransfer(w, c.front, c.rear, weight, c.z);
    EXPECT_NEAR(w.factor, c.factor, 1e-4f) << c.what;
  }
}

// One WeightTransfer is carried through all three calls, so each step shows what survives from the
// one before. The first call sets the load ratio to 3270 / 6540 = 0.5. The later calls each have a
// zero where a ratio would need a divisor, and the old value has to stay.
TEST(WeightTransfer, ZeroLoadsKeepTheLastRatios) {
  WeightTransfer w;
  UpdateWeightTransfer(w, 3270, 6540, -19620, 0);
  ASSERT_FLOAT_EQ(w.factor1, 0.5f);
  UpdateWeightTransfer(w, 0, 0, -19620, 0);  // rear wheels in the air
  EXPECT_FLOAT_EQ(w.factor1, 0.5f);
  UpdateWeightTransfer(w, 3270, 6540, 0, 0);  // no weight: no design loads
  EXPECT_FLOAT_EQ(w.factor2, 1);
  EXPECT_FLOAT_EQ(w.factor, 0.5f);
}

// --------------------------------------------------------- vehicle scene ----

const PhysicMaterial kDirt{"Dirt", 0.8f, 0.9f, 0};
const PhysicMaterial kDirtEntry{"Dirt"};  // the vehicle's own entry, matched by name

constexpr float kMass = 2000;  // kg
constexpr float kG = 9.81f;

// The defaults describe the plain case, so a test names just the fields it changes, as in
// Build({.slope = 3}).
struct VehicleSetup {
  float step = 0.02f;  // physics step, s
  float slope = 0;     // deg; positive runs downhill towards +z
  bool tire_pressure = true;
  float front_mount_lift = 0;  // m; raises the front wheels' mounts out of reach
  bool front_wheels = true;
  float yaw = 0;  // deg
  // The stiffest axle in the vehicle data: a semi's drive tandem of dual tyres at 690 kPa
  // on 350 kN/m springs.
  bool stiff_axles = false;
};

// A 2 t body on four wheels on a dirt plane, with the pull's controller in the scene.
class VehicleTest : public ::testing::Test {
 protected:
  // Builds the whole scene anew and may be called several times in one test. Pointers taken from
  // an earlier Build are dead after the next one.
  void Build(const VehicleSetup& setup) {
    // The old app is destroyed before the new one is constructed, so two scenes never exist side
    // by side while shared settings such as Time::fixedDeltaTime are being set.
    app.reset();
    // The setup is captured by copy, as callers pass a temporary.
    app = std::make_unique<test::HeadlessApp>([this, setup](Scene& scene) {
      // The layer names have to be defined before the NameToLayer lookups below.
      DefineGameLayers();
      Time::fixedDeltaTime = setup.step;
      GameObject* ground = scene.CreateGameObject("Ground");
      ground->SetLayer(Layers::NameToLayer("Ground"));
      ground->transform().SetEulerAngles({setup.slope, 0, 0});
      ground->AddComponent<PlaneCollider>()->sharedMaterial = &kDirt;

      GameObject* pull_object = scene.CreateGameObject("Controller");
      pull_object->SetTag("Controller");
      pull = pull_object->AddComponent<Controller>();

      GameObject* car = scene.CreateGameObject("TestTruck");
      car->SetLayer(Layers::NameToLayer("VehicleLayer"));
      car->transform().SetPosition({0, 0.75f, 0});
      // The body gets the same pitch as the ground, so it starts parallel to the slope and not
      // nose-down or tail-down on it.
      car->transform().SetEulerAngles({setup.slope, setup.yaw, 0});
      body = car->AddComponent<Rigidbody>();
      body->SetMass(kMass);
      auto* box = car->AddComponent<BoxCollider>();
      box->size = {2, 0.6f, 4.5f};
      box->center = {0, 0.2f, 0};
      cd = car->AddComponent<CarDynamics>();
      cd->controller = "";  // the test drives the wheels itself
      cd->tirePressureEnabled = setup.tire_pressure;
      // kDirtEntry is a different object from the ground's kDirt and shares just the name. The
      // settling test reads the 1.05 grip back from the wheels, which shows that the entry was
      // found.
      cd->physicMaterials[3].physicMaterial = &kDirtEntry;
      cd->physicMaterials[3].grip = 1.05f;
      axles = car->AddComponent<Axles>();
      vc = car->AddComponent<VehicleController>();
      pull->vc = vc;

      const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
      // Index order is front left, front right, rear left, rear right: the first two are front
      // wheels and even indices are left, at negative x. The tests rely on this order when they
      // pick wheels[2] and wheels[3] as the rear pair.
      for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        if (front && !setup.front_wheels) continue;
        const float x = i % 2 == 0 ? -0.9f : 0.9f;
        // A lift of 0.8 m moves the front mounts from 0.2 m below the body's origin to 0.6 m above
        // it.
        const float y = -0.2f + (front ? setup.front_mount_lift : 0);
        GameObject* w = scene.CreateGameObject(names[i], &car->transform());
        w->SetLayer(Layers::NameToLayer("Wheels"));
        w->transform().SetLocalPosition({x, y, front ? 1.6f : -1.6f});
        wheels[i] = w->AddComponent<Wheel>();
        wheels[i]->radius = 0.45f;
        wheels[i]->width = 0.3f;
        wheels[i]->mass = 80;
        wheels[i]->model = scene.CreateGameObject("Model", &w->transform());
        Axle& axle = front ? axles->frontAxle : axles->rearAxle;
        (i % 2 == 0 ? axle.leftWheel : axle.rightWheel) = wheels[i];
      }
      for (Axle* axle : {&axles->frontAxle, &axles->rearAxle}) axle->suspensionRate = 60000;
      if (setup.stiff_axles) {
        for (Axle* axle : {&axles->frontAxle, &axles->rearAxle}) {
          axle->suspensionRate = 350000;
          axle->bumpRate = axle->reboundRate = 25000;
          axle->tiresPressure = axle->optimalTiresPressure = 690;
        }
        for (Wheel* w : wheels) {
          // Front wheels that were not created leave null entries.
          if (!w) continue;
          w->radius = 0.52f;
          w->rimRadius = 0.29f;
          w->width = 0.6f;
          w->mass = 160;
        }
      }
    });
    // Has to equal Time::fixedDeltaTime, because the tests pass it to RunFrame and count on one
    // physics step per frame.
    step = setup.step;
  }

  void TearDown() override { app.reset(); }

  // Runs frames of one physics step each for `seconds`.
  void Run(float seconds) {
    // Rounds to the nearest count, so a quotient that lands just under a whole number does not
    // lose a step: Run(0.5f) at 0.02 s is 25 frames.
    const int n = static_cast<int>(std::lround(seconds / step));
    for (int i = 0; i < n; ++i) app->RunFrame(step);
  }

  Vector3 Position() const { return body->transform().position(); }

  std::unique_ptr<test::HeadlessApp> app;
  float step = 0.02f;
  // The scene owns these objects; the raw pointers hold just as long as the app does.
  Controller* pull = nullptr;
  Rigidbody* body = nullptr;
  CarDynamics* cd = nullptr;
  Axles* axles = nullptr;
  VehicleController* vc = nullptr;
  std::array<Wheel*, 4> wheels{};
};

TEST_F(VehicleTest, SettlesOnFlatGroundWithoutDriftingOrCreeping) {
  Build({});
  Run(3);
  const Vector3 settled = Position();
  Run(5);
  const Vector3 later = Position();
  // Sideways drift and vertical sinking are measured apart, each with its own limit.
  EXPECT_LT(glm::length(Vector3(later.x - settled.x, 0, later.z - settled.z)), 0.002f);
  EXPECT_NEAR(later.y, settled.y, 0.001f);

  float load = 0;
  for (const Wheel* w : wheels) {
    EXPECT_TRUE(w->onGroundDown) << w->name();
    EXPECT_GT(w->compression, 0) << w->name();
    EXPECT_LT(w->compression, w->suspensionTravel) << w->name();
    EXPECT_NEAR(w->tireForce, w->normalForce, 0.02f * w->normalForce) << "tyre carries the spring";
    EXPECT_LT(w->radiusLoaded, w->radius) << "a loaded tyre is pressed flat";
    EXPECT_FLOAT_EQ(w->grip, 1.05f) << "the dirt entry";
    load += w->normalForce;
  }
  // The four springs together have to carry the body's 19620 N, within about 392 N.
  EXPECT_NEAR(load, kMass * kG, 0.02f * kMass * kG);
  EXPECT_NEAR(cd->factor, 1, 0.02f);
  EXPECT_FLOAT_EQ(cd->frontRearWeightRepartition, 0.5f);
}

// The 2.9 comes from a spring of 350000 N/m and a tyre of 0.52 / 0.29 x 0.25 x 0.6 x 690000 /
// 0.23, about 807000 N/m: 0.0004 x 1157000 / 160 = 2.9.
TEST_F(VehicleTest, TheStiffestAxleCarriesItsLoadWithoutSwingingFromStepToStep) {
  // dt^2 (k_spring + k_tyre) / m_hub is about 2.9 here: an explicit hub would flip
  // between a full and an empty tyre on every step.
  Build({.stiff_axles = true});
  Run(2);
  // The field takes torque times step length, so 3000 N m at 0.02 s is 60 N m s per step. The
  // value stays in force over the following steps until it is written again.
  for (Wheel* w : {wheels[2], wheels[3]}) w->lockingTorqueImpulse = 3000 * step;
  Run(0.5f);
  std::array<float, 4> last{};
  for (int i = 0; i < 50; ++i) {
    app->RunFrame(step);
    for (size_t k = 0; k < 4; ++k) {
      const Wheel& w = *wheels[k];
      // An even quarter is 4905 N; the limit is about half of that, which leaves room for load
      // moving between the axles under drive.
      EXPECT_GT(w.normalForce, 2500) << w.name() << " carries its quarter of 19.6 kN";
      // The first frame has no earlier load to compare with.
      if (i > 0) {
        EXPECT_LT(std::fabs(w.normalForce - last[k]), 0.02f * w.normalForce)
            << w.name() << " at step " << i;
      }
      last[k] = w.normalForce;
    }
  }
}

// A freed wheel spinning on the ground: its tyre may give the body at most what the
// spin loses, in energy and in momentum; the rest goes in slip and friction.
TEST_F(VehicleTest, AFreedSpinningWheelGivesTheBodyNoMoreThanItsSpinLoses) {
  // Runs at two step lengths so that the energy balance is not met at one step size by chance.
  for (float step_length : {0.02f, 0.01f}) {
    Build({.step = step_length});
    Run(2);
    auto spin_energy = [&] {
      float e = 0;
      for (const Wheel* w : wheels)
        e += 0.5f * w->totalRotationalInertia * w->angularVelocity * w->angularVelocity;
      return e;
    };
    constexpr float kSpin = 40;  // rad/s, 18 m/s of tread
    for (Wheel* w : {wheels[2], wheels[3]}) w->angularVelocity = kSpin;
    const float spin_before = spin_energy();
    // Until the spin has come down to the road speed: later, rolling resistance takes
    // the body's speed back.
    for (int i = 0; i < static_cast<int>(3 / step); ++i) {
      app->RunFrame(step);
      // Tread speed minus road speed is the remaining slip. If it never falls below 0.05 m/s the
      // loop ends after about 3 s and the rolling check at the end fails.
      if (wheels[2]->wheelTireVelo - wheels[2]->wheelRoadVelo < 0.05f) break;
    }
    const float spin_lost = spin_before - spin_energy();
    const float body_gained = 0.5f * kMass * glm::dot(body->velocity(), body->velocity());
    // Spin momentum lost divided by the radius gives the push at the tread. The radius is the one
    // read at the end and stands for the whole spin-down, so the comparison below allows 5 %.
    float angular_impulse = 0;  // what the spin lost, as a push at the tread, N s
    for (const Wheel* w : {wheels[2], wheels[3]})
      angular_impulse += w->totalRotationalInertia * (kSpin - w->angularVelocity) / w->radiusLoaded;
    // The lower limit keeps the test from passing when the tyres push the body not at all.
    EXPECT_GT(body_gained, 0.02f * spin_lost) << step_length << " s: the spin pushes the body on";
    EXPECT_LE(body_gained, spin_lost) << step_length << " s";
    EXPECT_LE(kMass * body->velocity().z, 1.05f * angular_impulse) << step_length << " s";
    for (const Wheel* w : {wheels[2], wheels[3]})
      EXPECT_NEAR(w->wheelTireVelo, w->wheelRoadVelo, 0.1f) << "the freed wheel rolls";
  }
}

// On 3 degrees gravity pulls the 2 t body downhill with about 1030 N, which the brakes must hold
// without a slow crawl. The first 3 s let the suspension settle, so its movement is not counted as
// creep.
TEST_F(VehicleTest, ParkedWithBrakesOnAGentleSlopeDoesNotCreep) {
  Build({.slope = 3});
  for (Wheel* w : wheels) w->brake = 1;
  Run(3);
  const Vector3 settled = Position();
  Run(5);
  EXPECT_LT(glm::length(Position() - settled), 0.003f);
  EXPECT_LT(glm::length(body->velocity()), 0.002f);
}

// The counterpart to the parked test: 3 degrees is a 5.2 % slope, well over what rolling
// resistance can hold. The net pull is about 0.33 m/s^2, or some 4 m in 5 s before wheel inertia,
// so 1 m is a loose limit.
TEST_F(VehicleTest, UnbrakedOnTheSameSlopeRollsDownhill) {
  Build({.slope = 3});
  Run(5);
  EXPECT_GT(Position().z, 1) << "rolling resistance holds only a 1.8 % slope";
  EXPECT_NEAR(Position().x, 0, 0.01f);
}

TEST_F(VehicleTest, DrivenRearWheelsPushTheVehicleAlongTheLane) {
  Build({});
  Run(1);
  for (Wheel* w : {wheels[2], wheels[3]}) w->lockingTorqueImpulse = 1200 * step;  // 1200 N m
  Run(3);
  // At most 2 x 1200 N m / 0.42 m on 2 t, about 2.9 m/s^2; less what spins the
  // wheels up and rolling resistance.
  EXPECT_GT(body->velocity().z, 3);
  // 2.86 m/s^2 over 3 s is 8.57 m/s, the most the drive torque could give.
  EXPECT_LT(body->velocity().z, 8.6f);
  EXPECT_LT(std::fabs(body->velocity().x), 0.01f);
  for (const Wheel* w : {wheels[2], wheels[3]}) {
    EXPECT_GT(w->slipRatio, 0) << "driven tyres turn faster than the ground";
    EXPECT_GT(w->wheelTireVelo, w->wheelRoadVelo);
    // With a loaded radius of about 0.42 m, the tyre force has to lie between roughly 1430 and
    // 2860 N.
    EXPECT_GT(w->Fx, 0.5f * 1200 / w->radiusLoaded);
    EXPECT_LT(w->Fx, 1200 / w->radiusLoaded) << "the road takes no more than the drive gives";
  }
  for (const Wheel* w : {wheels[0], wheels[1]})
    EXPECT_NEAR(w->wheelTireVelo, w->wheelRoadVelo, 0.05f) << "free wheels roll with the ground";
}

TEST_F(VehicleTest, NoSteeringAndNoDriftPushNothingAcrossTheLaneWhateverTheTyresCompute) {
  // Yawed by 10 degrees and driven along the lane, every tyre slips sideways.
  Build({.yaw = 10});
  Run(1);
  for (Wheel* w : {wheels[2], wheels[3]}) w->lockingTorqueImpulse = 1200 * step;
  float largest_sideways_tyre_force = 0;
  for (int i = 0; i < static_cast<int>(2 / step); ++i) {
    app->RunFrame(step);
    for (const Wheel* w : wheels) {
      // Compared with exact zero: a small leftover would mean that tyre side force leaks into the
      // road force.
      ASSERT_EQ(w->roadForce.x, 0) << w->name();
      largest_sideways_tyre_force = std::max(largest_sideways_tyre_force, std::fabs(w->Fy));
    }
  }
  // Proves that the tyres did compute a large side force, so the zeros above come from leaving it
  // out and not from a lack of slip.
  EXPECT_GT(largest_sideways_tyre_force, 1000);
  EXPECT_GT(body->velocity().z, 0.5f);
  EXPECT_LT(std::fabs(body->velocity().x), 0.01f);
}

// One steering or drift input at a given speed, with the road force expected across the lane.
// Negative x is left. In the drift case the force is num2 times speed: 0.3 x 4 = 1.2 N on every
// wheel.
struct SidewaysCase {
  const char* what;
  float speed;       // m/s along the lane
  float brake_left;  // rear-left wheel only
  float num2;
  float rear_left;  // N along x
  float others;     // N along x, every other wheel
};

TEST_F(VehicleTest, RearLeftBrakeSteersAndEveryWheelDrifts) {
  const SidewaysCase cases[] = {
      {"full left at 5 m/s", 5, -1, 0, -833.33f, 0},
      {"full left at 9 m/s", 9, -1, 0, -3500, 0},
      {"full left at 1 m/s", 1, -1, 0, 0, 0},
      {"drift 0.3 at 4 m/s", 4, 0, 0.3f, 1.2f, 1.2f},
  };
  for (const auto& c : cases) {
    Build({});
    Run(1);
    wheels[2]->brake_left = c.brake_left;
    pull->num2 = c.num2;
    // Set after settling and followed by a single frame, so the force is read while the speed is
    // still close to the one in the table.
    body->SetVelocity({0, 0, c.speed});
    app->RunFrame(step);
    // The tolerance is 1 % of the expected force plus 0.01 N; the fixed part is what remains when
    // zero is expected.
    EXPECT_NEAR(wheels[2]->roadForce.x, c.rear_left, 0.01f * std::fabs(c.rear_left) + 0.01f)
        << c.what;
    for (const Wheel* w : {wheels[0], wheels[1], wheels[3]})
      EXPECT_NEAR(w->roadForce.x, c.others, 0.01f * std::fabs(c.others) + 0.01f)
          << c.what << ", " << w->name();
  }
}

TEST_F(VehicleTest, LiftedFrontDropsTheRearSlipFactorToAQuarter) {
  // The front wheels hang out of reach; the body's nose rests on the ground.
  Build({.front_mount_lift = 0.8f});
  Run(2);
  EXPECT_FALSE(wheels[0]->onGroundDown);
  EXPECT_FALSE(wheels[1]->onGroundDown);
  EXPECT_EQ(cd->normalForceF, 0);
  EXPECT_GT(cd->normalForceR, 0);
  // A front load of zero over a loaded rear gives ratio 0, the same lower limit as the "front
  // lifted" case of the arithmetic test.
  EXPECT_FLOAT_EQ(cd->factor, 0.25f);
  // This is the front's share of the load: 0.5 when settled on level ground, 0 with the front
  // wheels in the air.
  EXPECT_FLOAT_EQ(cd->frontRearWeightRepartition, 0);
}

TEST_F(VehicleTest, AxleSettingsAndBrakeBalanceReachTheWheelsAtStart) {
  Build({});
  axles->rearAxle.tiresPressure = 150;
  axles->rearAxle.maxSteeringAngle = 5;
  Run(0.02f);
  // Copies the axle settings to the wheels again, so the checks below read values taken after the
  // edits above.
  cd->SetWheelsParams();
  const Wheel& rear = *wheels[2];
  EXPECT_FLOAT_EQ(rear.pressure, 150);
  EXPECT_FLOAT_EQ(rear.suspensionRate, 60000);
  EXPECT_FLOAT_EQ(rear.maxSteeringAngle, 5);
  EXPECT_EQ(rear.axleWheelsNumber, 2);
  EXPECT_EQ(rear.axlesNumber, 2);
  // rim 0.735 x 0.45; 0.45/0.33075 x 0.25 x 0.3 x 150000 / 0.11925
  EXPECT_NEAR(rear.verticalTireStiffness, 128353, 2);
  EXPECT_FLOAT_EQ(wheels[0]->brakeFrictionTorque, 1950) << "front: 2 x 0.65 of 1500";
  // The rear gets the remaining share of the balance: 2 x 0.35 of 1500.
  EXPECT_FLOAT_EQ(rear.brakeFrictionTorque, 1050);
  EXPECT_EQ(rear.wheelPos, WheelPos::REAR_LEFT);
}

TEST_F(VehicleTest, WheelModelFollowsTheSuspensionAndTheWheelieOffset) {
  Build({});
  Run(2);
  Wheel& w = *wheels[0];
  w.wheel_offset_amount = 0.05f;
  app->RunFrame(step);
  // Read after the frame, since the step changes the compression. A fully compressed spring puts
  // the model at the mount, a fully extended one a whole suspension travel below it; the offset is
  // added on top.
  const float expected = w.compression - w.suspensionTravel + 0.05f;
  EXPECT_NEAR(w.model->transform().localPosition().y, expected, 1e-5f);
  EXPECT_NEAR(w.model->transform().localPosition().x, 0, 1e-6f);
}

TEST_F(VehicleTest, CentreOfMassMarkerIsMadeAtTheBodysOwnCentre) {
  Build({});
  // The marker is looked for after one frame, and the later move also needs a frame before the
  // body shows it.
  app->RunFrame(step);
  ASSERT_TRUE(cd->centerOfMass);
  EXPECT_EQ(cd->centerOfMass->name(), "COG");
  EXPECT_NEAR(cd->ylocalPosition, 0.2f, 1e-5f) << "the box's centre";
  EXPECT_NEAR(body->centerOfMass().y, 0.2f, 1e-5f);

  // A moved marker moves the body's centre of mass with it.
  cd->centerOfMass->transform().SetLocalPosition({0, 0.1f, 0.3f});
  app->RunFrame(step);
  EXPECT_NEAR(body->centerOfMass().z, 0.3f, 1e-5f);
}

TEST_F(VehicleTest, CentrifugalAccelerationPushesOutOfTheTurn) {
  Build({});
  Run(1);
  body->SetVelocity({0, 0, 10});
  body->SetAngularVelocity({0, 0.5f, 0});  // turning right
  // Speed times yaw rate is 10 x 0.5 = 5 m/s^2, negative because the outside of a right turn is to
  // the left. No frame runs in between, so the result comes from the velocities just set.
  EXPECT_NEAR(cd->GetCentrifugalAccel(), -5, 0.05f);
}

TEST_F(VehicleTest, AxleSetWarnsForEachMissingCornerWheel) {
  // Created before Build so that warnings logged while the scene is set up or started are caught
  // too.
  LogCapture log;
  Build({.front_wheels = false});
  Run(0.1f);
  EXPECT_TRUE(log.Contains("Axles of TestTruck: the front left wheel is not assigned"));
  EXPECT_TRUE(log.Contains("Axles of TestTruck: the front right wheel is not assigned"));
  EXPECT_FALSE(log.Contains("rear left"));
  EXPECT_FALSE(log.Contains("rear right"));
}

// ------------------------------------------------------ step lengths ----

struct StepCase {
  float step;
  bool tire_pressure;
};

// Joins the vehicle fixture with gtest's parameter support, so TEST_P can call Build with values
// from GetParam.
class VehicleStepTest : public VehicleTest, public ::testing::WithParamInterface<StepCase> {};

// Covers the wheel values where a diverging step would show up as infinity or NaN. These have to
// be looked for explicitly, since a NaN spreads silently through later arithmetic.
bool Finite(const Wheel& w) {
  for (float v : {w.normalForce, w.compression, w.angularVelocity, w.slipRatio, w.slipAngle, w.Fx,
                  w.Fy, w.wheelTireVelo, w.springLength, w.radiusLoaded, w.tireForce, w.roadForce.z,
                  w.standstillForce.x, w.standstillForce.z})
    if (!std::isfinite(v)) return false;
  return true;
}

TEST_P(VehicleStepTest, SettlesDrivesSteersAndBrakesWithoutBlowingUp) {
  Build({.step = GetParam().step, .tire_pressure = GetParam().tire_pressure});
  // Steps through one phase and checks after every frame, so a failure names the phase in which it
  // began. ASSERT macros need a function returning void, and a failure leaves just this lambda:
  // the later phases still run.
  auto check = [&](const char* phase, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / step); ++i) {
      app->RunFrame(step);
      for (const Wheel* w : wheels) ASSERT_TRUE(Finite(*w)) << phase << ", " << w->name();
      ASSERT_LT(glm::length(body->velocity()), 30) << phase;
      // The body starts at 0.75 m; leaving this band means it sank into the ground or was thrown
      // off it.
      ASSERT_GT(Position().y, 0.3f) << phase;
      ASSERT_LT(Position().y, 1.2f) << phase;
    }
  };
  check("settling", 2);
  // Scaling by the step keeps the torque at 1500 N m for every step length: 15 N m s at 10 ms, 45
  // N m s at 30 ms.
  for (Wheel* w : {wheels[2], wheels[3]}) w->lockingTorqueImpulse = 1500 * step;
  check("driving", 2);
  wheels[2]->brake_left = -1;
  pull->num2 = 0.3f;
  check("steering", 1);
  // Drive, steering and drift are all cleared before braking, so nothing but the brakes decides
  // whether the truck stops.
  for (Wheel* w : wheels) {
    w->lockingTorqueImpulse = 0;
    w->brake = 1;
  }
  wheels[2]->brake_left = 0;
  pull->num2 = 0;
  check("braking", 3);
  EXPECT_LT(glm::length(body->velocity()), 0.05f) << "stopped";
  for (const Wheel* w : wheels) EXPECT_TRUE(w->onGroundDown) << w->name();
}

// Makes names such as 20ms_pressure. gtest accepts just letters, digits and underscores here and
// needs each name to be unique, so the step is written in whole milliseconds.
std::string StepName(const ::testing::TestParamInfo<StepCase>& case_info) {
  return std::to_string(std::lround(case_info.param.step * 1000)) + "ms" +
         (case_info.param.tire_pressure ? "_pressure" : "_no_pressure");
}

// Each of the three step lengths runs with tyre pressure on and off, six runs in all.
INSTANTIATE_TEST_SUITE_P(StepLengths, VehicleStepTest,
                         ::testing::Values(StepCase{0.01f, true}, StepCase{0.02f, true},
                                           StepCase{0.03f, true}, StepCase{0.01f, false},
                                           StepCase{0.02f, false}, StepCase{0.03f, false}),
                         StepName);

}  // namespace
}  // namespace fp
