#pragma once

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include "support/test_app.h"

#include <array>
#include <functional>
#include <memory>

namespace fp::test {

// A floating vehicle body with a drivetrain, a bare driver-input record and an
// axle set whose four wheels are plain records: their own steps never run, so a
// test sets their spin and ground contact and reads what the drive did to them.
// The body neither falls nor turns unless a test lets it.
class DrivetrainVehicle {
 public:
  enum { kFrontLeft, kFrontRight, kRearLeft, kRearRight };

  // `configure` sets the description's values before the vehicle starts.
  explicit DrivetrainVehicle(const std::function<void(Drivetrain&)>& configure = {},
                             const char* name = "TestTruck") {
    for (auto& w : wheels) w = std::make_unique<Wheel>();
    app = std::make_unique<HeadlessApp>([&, name](Scene& scene) {
      object = scene.CreateGameObject(name);
      body = object->AddComponent<Rigidbody>();
      body->SetMass(3000);
      body->useGravity = false;
      body->SetFreezeRotation(true);
      input = object->AddComponent<CarController>();
      axles = object->AddComponent<Axles>();
      axles->frontAxle.leftWheel = wheels[kFrontLeft].get();
      axles->frontAxle.rightWheel = wheels[kFrontRight].get();
      axles->rearAxle.leftWheel = wheels[kRearLeft].get();
      axles->rearAxle.rightWheel = wheels[kRearRight].get();
      axles->CollectWheels();
      dt = object->AddComponent<Drivetrain>();
      if (configure) configure(*dt);
    });
  }

  // One frame of exactly one physics step of `step` seconds (the first frame
  // also runs the drivetrain's start-up, before its step).
  void Step(float step = 0.02f) {
    Time::fixedDeltaTime = step;
    app->RunFrame(step);
  }
  void Steps(int n, float step = 0.02f) {
    for (int i = 0; i < n; ++i) Step(step);
  }
  // Puts the engine at `engine_rpm` as the step that just ended would have left it.
  void SetEngineSpeed(float engine_rpm) {
    dt->engineAngularVelo = engine_rpm * Drivetrain::RPM2angularVelo;
    dt->rpm = engine_rpm;
  }
  Wheel& wheel(int i) { return *wheels[i]; }

  // Declared before the app so they outlive it and the drivetrain that points at them.
  std::array<std::unique_ptr<Wheel>, 4> wheels;
  std::unique_ptr<HeadlessApp> app;
  GameObject* object = nullptr;
  Rigidbody* body = nullptr;
  CarController* input = nullptr;
  Axles* axles = nullptr;
  Drivetrain* dt = nullptr;
};

}  // namespace fp::test
