/*
 * Drives the vehicle test scene headlessly and checks how it behaves over time. The fixture builds
 * a new app for each test and looks up the car, its drivetrain and its body; the tests then feed
 * scripted input or change settings, run frames and read the state those components are left in.
 * Effects are read after frames have run, except for vehicle selection, which acts at once.
 */
#include "content/game_layers.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "game/presentation/start_game.h"
#include "game/vehicle/axis_car_controller.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/car_dynamics.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include "fixtures/vehicle_factory.h"
#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace fp {
namespace {

// The app owns the scene; the raw pointers merely borrow from it and are looked up again for each
// test. Note that dt is the drivetrain, not a time step.
class VehicleTestScene : public ::testing::Test {
 protected:
  // The app is held by pointer so that it can be built after the layers are defined. A fatal
  // failure here keeps the test body from running with a null car.
  void SetUp() override {
    DefineGameLayers();
    app = std::make_unique<test::HeadlessApp>(BuildVehicleTestScene);
    car = GameObject::FindWithTag("Car");
    ASSERT_NE(car, nullptr);
    dt = car->GetComponent<Drivetrain>();
    body = car->GetComponent<Rigidbody>();
  }
  std::unique_ptr<test::HeadlessApp> app;
  GameObject* car = nullptr;
  Drivetrain* dt = nullptr;
  Rigidbody* body = nullptr;
};

TEST_F(VehicleTestScene, TheTractorSettlesOnItsWheelsAndIdles) {
  app->RunFrames(90);
  const Vector3 p = car->transform().position();
  EXPECT_TRUE(std::isfinite(p.y));
  EXPECT_GT(p.y, -0.2f) << "standing on its wheels, not sunk into the ground";
  EXPECT_LT(p.y, 0.5f);
  EXPECT_LT(glm::length(body->velocity()), 0.05f) << "parked still";
  EXPECT_GT(dt->rpm, 0.8f * dt->minRPM) << "the engine runs";
  EXPECT_TRUE(car->GetComponent<AxisCarController>()->enabled());
}

// Full throttle in first gear, then the clutch key held so the pedal comes up
// slowly: the engine heats past 7, the turbo builds boost and the tractor goes.
TEST_F(VehicleTestScene, ASlippedClutchBuildsHeatAndBoostAndMovesTheTractor) {
  Input::SetScript(
      InputScript().Press(0.5, "ShiftUp", 0.1).Axis(1.0, "Throttle", 1).Axis(4.0, "Clutch", 1));
  float most_heat = 0, most_boost = 0;
  // 360 frames of 1/30 s make 12 s, which leaves 8 s after the clutch key goes down at 4.0.
  for (int frame = 0; frame < 30 * 12; ++frame) {
    app->RunFrame(1.0f / 30);
    // Peaks are kept because heat and boost may have fallen again by the last frame.
    most_heat = std::max(most_heat, dt->engine_temp);
    most_boost = std::max(most_boost, dt->turbo_psi);
  }
  EXPECT_GT(most_heat, 7);
  EXPECT_GT(most_boost, 5);
  EXPECT_GT(car->transform().position().z, 3) << "the tractor has driven off";
  EXPECT_TRUE(std::isfinite(car->transform().position().z));
}

TEST_F(VehicleTestScene, LongerStepsSwitchTyrePressureOffAndBackOn) {
  app->RunFrames(2);
  auto* dynamics = car->GetComponent<CarDynamics>();
  // This is a global setting, so putting 0.02 back further down also matters to whatever runs
  // next.
  Time::fixedDeltaTime = 0.03f;
  app->RunFrames(2);
  EXPECT_FALSE(dynamics->tirePressureEnabled);
  Time::fixedDeltaTime = 0.02f;
  app->RunFrames(2);
  EXPECT_TRUE(dynamics->tirePressureEnabled);
}

TEST_F(VehicleTestScene, PageKeysWrapRoundTheVehicles) {
  auto* game = GameObject::Find("StartGame")->GetComponent<StartGame>();
  app->RunFrames(1);
  // Placed at x = 6 and x = 12, clear of the scene's own car.
  for (int i = 0; i < 2; ++i) {
    GameObject* extra = VehicleFactory::CreateNewCar();
    extra->transform().SetPosition({6.0f * (i + 1), 0, 0});
    game->cars.push_back(extra);
  }
  ASSERT_EQ(game->cars.size(), 3u);
  game->index = 2;
  game->SelectNextCar(true);
  EXPECT_EQ(game->index, 0) << "Page Up from the last selects the first";
  game->SelectNextCar(false);
  EXPECT_EQ(game->index, 2) << "Page Down from the first selects the last";
  EXPECT_FALSE(game->cars[0]->GetComponent<AxisCarController>()->enabled())
      << "the vehicle left behind coasts without input";
  EXPECT_TRUE(game->cars[2]->GetComponent<AxisCarController>()->enabled());
}

}  // namespace
}  // namespace fp
