#include "content/game_layers.h"
#include "content/vehicle_builder.h"
#include "content/vehicle_rig.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "game/career/scene_controller.h"
#include "game/presentation/car_cameras.h"
#include "game/pull/controller.h"
#include "game/pull/vehicle_controller.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

constexpr float kTol = 1e-3f;

void ExpectNear(Vector3 actual, Vector3 expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// The shortest turn between two headings, degrees.
float HeadingGap(float a, float b) {
  const float d = std::fmod(std::abs(a - b), 360.0f);
  return std::min(d, 360 - d);
}

// Sets the target's body velocity at the start of every physics step, before
// the camera measures it.
class VelocityScript : public Component {
 public:
  std::function<Vector3(int step)> velocity;
  Ref<Rigidbody> body;
  int step = 0;
  void FixedUpdate() override {
    if (body && velocity) body->SetVelocity(velocity(step++));
  }
};

// A target placed somewhere off the origin and a camera rig that follows it.
struct CameraScene {
  GameObject* target = nullptr;
  GameObject* camera = nullptr;
  CarCameras* rig = nullptr;
  Rigidbody* body = nullptr;
  VelocityScript* script = nullptr;
  std::unique_ptr<test::HeadlessApp> app;

  explicit CameraScene(const std::function<void(CarCameras&)>& setup, bool with_target = true,
                       bool with_body = false) {
    app = std::make_unique<test::HeadlessApp>([&](Scene& scene) {
      target = scene.CreateGameObject("Vehicle");
      target->transform().SetPosition({3, 1, 20});
      if (with_body) {
        script = target->AddComponent<VelocityScript>();
        body = target->AddComponent<Rigidbody>();
        body->useGravity = false;
        script->body = body;
      }
      camera = scene.CreateGameObject("Camera");
      camera->transform().SetPosition({-4, 6, 0});
      rig = camera->AddComponent<CarCameras>();
      if (with_target) rig->target = target;
      setup(*rig);
    });
  }
  Transform& cam() { return camera->transform(); }
};

TEST(ClampAngleTest, BringsBackOneTurnThenClamps) {
  struct Case {
    float angle, min, max, expected;
  };
  const Case cases[] = {
      {370, -20, 80, 10},    // one turn off, inside the limits
      {-400, -20, 80, -20},  // -40 after the turn, then held at the lower limit
      {-400, -90, 80, -40},    {50, -20, 80, 50},
      {100, -20, 80, 80},      {-360, -400, 400, -360},  // exactly one turn is left alone
      {800, -1000, 1000, 440},                           // only one turn is taken off
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(CarCameras::ClampAngle(c.angle, c.min, c.max), c.expected)
        << c.angle << " in [" << c.min << ", " << c.max << "]";
}

TEST(CarCamerasTest, WithoutATargetTheCameraStaysPut) {
  for (auto mode : {CarCameras::Cameras::SmoothLookAt, CarCameras::Cameras::MouseOrbit,
                    CarCameras::Cameras::FixedTo, CarCameras::Cameras::Map}) {
    CameraScene s([&](CarCameras& c) { c.mycamera = mode; }, /*with_target=*/false);
    const Quaternion before = s.cam().rotation();
    s.app->RunFrames(10);
    ExpectNear(s.cam().position(), {-4, 6, 0});
    EXPECT_NEAR(std::abs(glm::dot(s.cam().rotation(), before)), 1, 1e-5f);
  }
}

// A frame long enough that rotationDamping x frame time passes 1 puts the camera
// straight onto the wanted heading and height.
TEST(CarCamerasTest, SmoothFollowReachesTheWantedPlaceInOneLongFrame) {
  struct Case {
    float target_heading, yaw;
    Vector3 expected_offset;  // from the target, before the height
  };
  const Case cases[] = {
      {0, 0, {0, 0, -10}},    // behind
      {90, 0, {-10, 0, 0}},   // the target faces +x: behind is -x
      {0, 90, {-10, 0, 0}},   // the arena camera's yaw turns it round to the left side
      {30, 150, {0, 0, 10}},  // headings add: 180, in front
  };
  for (const Case& c : cases) {
    CameraScene s([&](CarCameras& r) { r.yawAngle = c.yaw; });
    s.target->transform().SetEulerAngles({0, c.target_heading, 0});
    s.app->RunFrame(0.6f);  // 3 x 0.6 and 2 x 0.6 both exceed 1
    const Vector3 expected = Vector3(3, 1, 20) + c.expected_offset;
    ExpectNear(s.cam().position(), {expected.x, 1 + 2.5f, expected.z});
    EXPECT_LT(HeadingGap(s.cam().eulerAngles().y, c.target_heading + c.yaw), 0.05f);
  }
}

TEST(CarCamerasTest, SmoothFollowEasesHeadingAndHeightByTheirDamping) {
  CameraScene s([](CarCameras& r) {
    r.rotationDamping = 3;
    r.heightDamping = 2;
  });
  s.cam().SetPosition({3, 11, 10});  // behind, 10 m above the target
  s.cam().LookAt({3, 1, 20});
  s.target->transform().SetEulerAngles({0, 60, 0});
  const float frame = 0.05f;
  s.app->RunFrame(frame);
  // 15 % of the way round to 60 degrees and 10 % of the way down to 3.5 m.
  EXPECT_NEAR(s.cam().eulerAngles().y, 60 * 3 * frame, 0.05f);
  EXPECT_NEAR(s.cam().position().y, 11 + (3.5f - 11) * 2 * frame, 1e-3f);
  // Whatever the heading, it stays `distance` from the target over the ground.
  const Vector3 offset = s.cam().position() - Vector3(3, 1, 20);
  EXPECT_NEAR(std::hypot(offset.x, offset.z), 10, 1e-3f);
}

TEST(CarCamerasTest, DontMoveStaysWhereItIsAndKeepsLookingAtTheTarget) {
  CameraScene s([](CarCameras& r) {
    r.dont_move = true;
    r.height = 2.5f;
    r.pitchAngle = -2.5f;
  });
  s.app->RunFrames(5);
  s.target->transform().SetPosition({-6, 1, 40});
  s.app->RunFrames(3);
  ExpectNear(s.cam().position(), {-4, 6, 0});
  // It looks at the target's own height: height + pitchAngle = 0.
  const Vector3 to_target = glm::normalize(Vector3(-6, 1, 40) - Vector3(-4, 6, 0));
  EXPECT_GT(glm::dot(s.cam().forward(), to_target), 0.99999f);
}

// A camera that is a child of the vehicle keeps its damping in the world: the
// parent's move between frames does not carry it along.
TEST(CarCamerasTest, AChildCameraIsNotCarriedByItsParent) {
  CameraScene s([](CarCameras& r) { r.dont_move = true; });
  s.cam().SetParent(&s.target->transform());
  s.app->RunFrames(2);
  const Vector3 placed = s.cam().position();
  s.target->transform().SetPosition({3, 1, 35});
  s.app->RunFrames(1);
  ExpectNear(s.cam().position(), placed);
}

TEST(CarCamerasTest, OrbitFollowsThePointerAndKeepsItsDistanceWithinLimits) {
  CameraScene s([](CarCameras& r) {
    r.mycamera = CarCameras::Cameras::MouseOrbit;
    r.distance = 10;
  });
  // The zoom keys (the wheel is the clutch pedal's): far towards the target, then far away.
  Input::SetKey(KeyCode::equals, true);
  s.app->RunFrames(5);
  EXPECT_FLOAT_EQ(s.rig->distance, 4);
  Input::SetKey(KeyCode::equals, false);
  Input::SetKey(KeyCode::minus, true);
  s.app->RunFrames(10);
  EXPECT_FLOAT_EQ(s.rig->distance, 30);
  Input::SetKey(KeyCode::minus, false);

  Input::AddMouseMotion({200, -3000});  // right, and far down: the pitch stops at 80
  s.app->RunFrames(1);
  EXPECT_GT(s.rig->x, 0);
  EXPECT_FLOAT_EQ(s.rig->y, 80);
  s.app->RunFrames(60);  // the damped turn settles
  // Always `distance` from the target, looking at it.
  const Vector3 offset = s.cam().position() - Vector3(3, 1, 20);
  EXPECT_NEAR(glm::length(offset), 30, 1e-2f);
  EXPECT_GT(glm::dot(s.cam().forward(), -glm::normalize(offset)), 0.9999f);
  Input::Reset();
}

TEST(CarCamerasTest, MapCameraFollowsOverheadAtItsOwnHeightAndPitch) {
  CameraScene s([](CarCameras& r) { r.mycamera = CarCameras::Cameras::Map; });
  s.cam().SetEulerAngles({90, 0, 0});  // looking straight down
  s.target->transform().SetEulerAngles({0, 35, 0});
  s.app->RunFrames(1);
  ExpectNear(s.cam().position(), {3, 6, 20});
  const Vector3 e = s.cam().eulerAngles();
  EXPECT_NEAR(s.cam().forward().y, -1, 1e-4f);
  EXPECT_LT(HeadingGap(e.y, 35), 0.05f);
}

TEST(CarCamerasTest, FixedCameraWithoutDampingSitsAboveAndBehindTheTarget) {
  CameraScene s([](CarCameras& r) {
    r.mycamera = CarCameras::Cameras::FixedTo;
    r.height = 2;
    r.distance = 0.5f;
    r.pitchAngle = 10;
    r.yawAngle = 0;
  });
  s.target->transform().SetEulerAngles({0, 90, 0});
  s.app->RunFrames(3);
  const Vector3 e = s.cam().eulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-2f);
  EXPECT_NEAR(e.y, 90, 1e-2f);
  ExpectNear(s.cam().position(), Vector3(3, 3, 20) - s.cam().forward() * 0.5f);
}

// A hard launch: the body gains 3 m/s every physics step while it bounces, then
// stops dead. The damped fixed camera sways at most 0.2 m along the target's
// forward axis and pitches at most 5 degrees.
TEST(CarCamerasTest, DampedFixedCameraSwayIsBounded) {
  CameraScene s(
      [](CarCameras& r) {
        r.mycamera = CarCameras::Cameras::FixedTo;
        r.dampFixedCamera = true;
        r.height = 2;
        r.distance = 0;
        r.pitchAngle = 0;
      },
      true, /*with_body=*/true);
  s.script->velocity = [](int step) {
    if (step < 3) return Vector3(0);
    if (step < 20) return Vector3(0, 1.5f * static_cast<float>(step % 2), 3.0f * (step - 2));
    return Vector3(0);
  };
  float max_forward = 0, max_pitch = 0;
  for (int frame = 0; frame < 30; ++frame) {
    s.app->RunFrames(1);
    const Transform& t = s.target->transform();
    const Vector3 rest = t.position() + Vector3(0, 2, 0);
    const Vector3 moved = s.cam().position() - rest;
    max_forward = std::max(max_forward, std::abs(glm::dot(moved, t.forward())));
    max_pitch = std::max(max_pitch, std::abs(s.rig->deltaPitchAngle));
    EXPECT_LE(std::abs(s.rig->deltaMovement.z), 0.2f + 1e-6f);
    EXPECT_LE(std::abs(s.rig->deltaMovement.y), 0.1f + 1e-6f);
    EXPECT_LE(std::abs(s.rig->deltaMovement.x), 0.01f + 1e-6f);
  }
  EXPECT_NEAR(max_forward, 0.2f, 1e-3f) << "the launch pushes the camera back to the limit";
  EXPECT_LE(max_pitch, 5 + 1e-4f);
  EXPECT_GT(max_pitch, 4.9f) << "the launch and a bounce together reach the limit";
}

TEST(CarCamerasTest, DampedSwayFollowsTheStepsAcceleration) {
  struct Case {
    Vector3 velocity_change;  // m/s in one 0.02 s step, target axes
    Vector3 movement;
    float pitch;
  };
  // The sway is the step's change of velocity x step x 5: a tenth of it at 0.02 s.
  const Case cases[] = {
      {{0, 0, 0.2f}, {0, 0, 0.02f}, -0.4f},  // 10 m/s^2 forward: inside the limits
      {{0, 0, 40}, {0, 0, 0.2f}, -4},        // a jolt: held at 0.2 m
      {{0, -30, 40}, {0, -0.1f, 0.2f}, -5},  // and the pitch held at 5 degrees
      {{0, 0.5f, 0}, {0, 0.05f, 0}, 1},      // a bump lifts the view
      {{0.05f, 0, 0}, {0.005f, 0, 0}, 0},    // sideways, inside
      {{-20, 0, 0}, {-0.01f, 0, 0}, 0},      // sideways, held at 0.01 m
  };
  for (const Case& c : cases) {
    CameraScene s(
        [](CarCameras& r) {
          r.mycamera = CarCameras::Cameras::FixedTo;
          r.dampFixedCamera = true;
        },
        true, true);
    s.script->velocity = [&](int step) { return step == 0 ? Vector3(0) : c.velocity_change; };
    s.app->RunFrame(0.021f);  // one physics step each
    s.app->RunFrame(0.021f);
    ExpectNear(s.rig->deltaMovement, c.movement, 1e-4f);
    EXPECT_NEAR(s.rig->deltaPitchAngle, c.pitch, 1e-3f);
  }
}

// ---- The camera cycle of a dressed vehicle

struct VehicleCameras {
  Controller* pull = nullptr;
  GameObject* car = nullptr;
  VehicleController* vc = nullptr;
  GameObject* bleachers = nullptr;
  CameraSwitcher* switcher = nullptr;
  std::unique_ptr<test::HeadlessApp> app;

  VehicleCameras() {
    app = std::make_unique<test::HeadlessApp>([&](Scene& scene) {
      GameObject* controller = scene.CreateGameObject("Controller");
      controller->SetTag("Controller");
      pull = controller->AddComponent<Controller>();
      pull->SetEnabled(false);
      car = scene.CreateGameObject("Tractor");
      vc = car->AddComponent<VehicleController>();
      DressVehicleRig(scene, *car, *vc, VehicleRigSpec{});
      pull->vc = vc;
      bleachers = scene.CreateGameObject("BleacherCamera");
      bleachers->AddComponent<CarCameras>()->target = car;
      vc->cameras_list.emplace_back(bleachers);  // as the pull's set-up adds it
      switcher = scene.CreateGameObject("CameraButton")->AddComponent<CameraSwitcher>();
    });
    app->RunFrames(1);
  }
  std::string Active() const {
    std::string names;
    for (const Ref<GameObject>& camera : vc->cameras_list)
      if (camera && camera->activeSelf()) names += (names.empty() ? "" : "+") + camera->name();
    return names;
  }
};

TEST(VehicleCamerasTest, EveryVehicleGetsFourCamerasInItsCycle) {
  VehicleCameras v;
  ASSERT_EQ(v.vc->cameras.size(), 4u);
  const char* names[] = {kChaseCameraName, kSideCameraName, kDriverCameraName, kOrbitCameraName};
  const CarCameras::Cameras modes[] = {
      CarCameras::Cameras::SmoothLookAt, CarCameras::Cameras::SmoothLookAt,
      CarCameras::Cameras::FixedTo, CarCameras::Cameras::MouseOrbit};
  for (size_t i = 0; i < 4; ++i) {
    GameObject* camera = v.vc->cameras[i].get();
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->name(), names[i]);
    EXPECT_EQ(camera->tag(), "MainCamera") << "the garage hides a vehicle's cameras by this tag";
    EXPECT_FALSE(camera->activeSelf()) << "the arena camera shows the pre-pull screen";
    auto* rig = camera->GetComponent<CarCameras>();
    ASSERT_TRUE(rig);
    EXPECT_EQ(rig->mycamera, modes[i]);
    EXPECT_EQ(rig->target.get(), v.car);
    EXPECT_EQ(rig->driverView, i == 2);
  }
  EXPECT_TRUE(v.vc->cameras[2]->GetComponent<CarCameras>()->dampFixedCamera);
  // The vehicle's own cameras come first, the bleachers last.
  ASSERT_EQ(v.vc->cameras_list.size(), 5u);
  EXPECT_EQ(v.vc->cameras_list.back().get(), v.bleachers);
}

TEST(VehicleCamerasTest, TheCameraButtonCyclesThroughAllCamerasAndBack) {
  VehicleCameras v;
  v.vc->SwitchCameras(true);  // the pull button
  EXPECT_EQ(v.Active(), "ChaseCamera");
  const char* order[] = {"SideCamera",     "DriverCamera", "OrbitCamera",
                         "BleacherCamera", "ChaseCamera",  "SideCamera"};
  for (const char* expected : order) {
    v.switcher->OnPress(true);
    v.app->RunFrames(1);
    v.switcher->OnPress(false);
    v.app->RunFrames(1);
    EXPECT_EQ(v.Active(), expected);
  }
}

TEST(VehicleCamerasTest, APressReleasedBeforeTheNextFrameIsLost) {
  VehicleCameras v;
  v.vc->SwitchCameras(true);
  v.switcher->OnPress(true);
  v.switcher->OnPress(false);
  v.app->RunFrames(2);
  EXPECT_EQ(v.Active(), "ChaseCamera");
  // A held press switches once, not every frame.
  v.switcher->OnPress(true);
  v.app->RunFrames(3);
  EXPECT_EQ(v.Active(), "SideCamera");
}

}  // namespace
}  // namespace fp

namespace fp {
namespace {

// Every vehicle's driver looks down the lane from his seat, cab-overs included
// (their seat is ahead of where the other cameras aim), and a truck's view
// starts beyond its solid windscreen.
TEST(DriverCamera, EveryVehicleLooksAheadFromItsSeat) {
  test::HeadlessApp app([](Scene&) {
    DefineGameLayers();
    RegisterVehicles();
  });
  int checked = 0;
  for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles) {
    const std::string path = std::string(v.folder) + std::string(v.id);
    if (v.folder.empty() || !Resources::Exists(path)) continue;
    SCOPED_TRACE(path);
    GameObject* car = Instantiate(Resources::Load(path));
    Transform* eye = car->transform().Find(kDriverCameraName);
    ASSERT_NE(eye, nullptr);
    const Vector3 ahead = car->transform().InverseTransformDirection(eye->forward());
    EXPECT_GT(ahead.z, 0.95f) << "looks along the vehicle, not back or down";
    const bool truck = car->GetComponent<VehicleController>()->is_truck;
    EXPECT_EQ(eye->gameObject().GetComponent<Camera>()->nearClipPlane > 1, truck);
    ++checked;
  }
  EXPECT_EQ(checked, 38);
}

}  // namespace
}  // namespace fp
