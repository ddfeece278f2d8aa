/*
 * Runs a vehicle in small headless scenes and checks what it does during a pull, at its end and
 * without one. Rig builds the objects and keeps raw pointers to them, and the fixture owns the app
 * that runs them. A test writes engine speed, road speed, throttle or pull state straight into the
 * parts, runs a number of frames and reads the parts back. The last test does the same for the
 * sideways wander of vehicle and sled, with a scene of its own.
 */
#include "game/pull/vehicle_controller.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/prefs.h"
#include "game/pull/controller.h"
#include "game/pull/driving.h"
#include "game/pull/sled_controller.h"
#include "game/pull/wheelie.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace fp {
namespace {

// Length of one frame in seconds, so 30 frames make a second and the frame counts below can be
// read as times.
constexpr float kFrame = 1.0f / 30;

// Counts the calls instead of playing anything, so a test can tell one explosion from two. The
// stopping and finished flags that the tests read come from the base class.
class CountingSound : public VehicleSound {
 public:
  int explosions = 0;
  void Explosion() override { ++explosions; }
};

// The parts of a track scene the vehicle's behaviour touches: a pull controller
// and a sled (both switched off, so only the vehicle and the test change the
// pull's state), and a tractor made of readable stand-ins with three cameras, a
// bleacher camera already in the cycle, needles, driver, wheelie frame, chain,
// exhausts and flames.
struct Rig {
  Controller* c = nullptr;
  GameObject* sled = nullptr;
  GameObject* hitch = nullptr;
  Drivetrain* dt = nullptr;
  CarController* input = nullptr;
  CountingSound* sound = nullptr;
  VehicleController* vc = nullptr;
  std::array<GameObject*, 4> cams{};  // three vehicle cameras, then the bleacher camera
  GameObject* driver = nullptr;
  GameObject* frame = nullptr;
  Wheelie* wheelie = nullptr;
  GameObject* chain = nullptr;
  std::array<ParticleEmission*, 2> exhausts{};
  GameObject* flames = nullptr;
  std::array<Wheel*, 2> driven{};

  // Runs while the scene is being built, before the first frame. Without a controller, c, sled and
  // hitch stay null, so tests that use them need the full rig.
  void Build(Scene& scene, bool with_controller) {
    if (with_controller) {
      GameObject* object = scene.CreateGameObject("Controller");
      object->SetTag("Controller");
      c = object->AddComponent<Controller>();
      c->SetEnabled(false);
      c->PP_med = "Medium";
      c->PP_high = "High";
      sled = scene.CreateGameObject("Sled");
      sled->transform().SetPosition({0, 0, -6});
      auto* sc = sled->AddComponent<SledController>();
      sc->SetEnabled(false);
      hitch = scene.CreateGameObject("ChainHitch", &sled->transform());
      // With the sled at z -6 this puts the hitch at (0, 0.5, -5), behind and a little below the
      // chain at (0, 0.6, -2), so the chain has a definite direction to turn to.
      hitch->transform().SetLocalPosition({0, 0.5f, 1});
      sc->chain_hitch = hitch;
      c->sled = sled;
      c->sled_controller = sc;
    }
    GameObject* v = scene.CreateGameObject("Tractor");
    dt = v->AddComponent<Drivetrain>();
    // The tests' numbers rest on these two speeds: the bogged limit is 1.2 x 1000 = 1200, and the
    // needle's full swing belongs to 4000.
    dt->minRPM = 1000;
    dt->maxRPM = 4000;
    input = v->AddComponent<CarController>();
    sound = v->AddComponent<CountingSound>();
    vc = v->AddComponent<VehicleController>();
    for (size_t i = 0; i < driven.size(); ++i) {
      GameObject* w = scene.CreateGameObject("Wheel" + std::to_string(i), &v->transform());
      driven[i] = w->AddComponent<Wheel>();
      driven[i]->SetEnabled(false);  // a record only: the test reads its camber
    }
    for (size_t i = 0; i < 3; ++i) {
      cams[i] = scene.CreateGameObject("Camera" + std::to_string(i + 1), &v->transform());
      // The vehicle's own cameras go into cameras, while the bleacher camera below goes straight
      // into cameras_list, the cycle itself. Start-up has to merge the two in the right order.
      vc->cameras.push_back(cams[i]);
    }
    // The pull's start-up may add the bleacher camera before the vehicle starts.
    cams[3] = scene.CreateGameObject("BleacherCamera");
    cams[3]->SetActive(false);
    vc->cameras_list.push_back(cams[3]);

    driver = scene.CreateGameObject("Driver", &v->transform());
    driver->transform().SetLocalPosition({0.3f, 1.8f, -0.4f});
    vc->driver = driver;
    frame = scene.CreateGameObject("Frame", &v->transform());
    frame->transform().SetLocalPosition({0, 0.6f, 0});
    wheelie = frame->AddComponent<Wheelie>();
    wheelie->SetEnabled(false);
    vc->frame = frame;
    chain = scene.CreateGameObject("Chain", &v->transform());
    chain->transform().SetLocalPosition({0, 0.6f, -2});
    vc->chain = chain;
    for (size_t i = 0; i < exhausts.size(); ++i) {
      GameObject* e = scene.CreateGameObject("Exhaust" + std::to_string(i), &v->transform());
      exhausts[i] = e->AddComponent<ParticleEmission>();
      vc->exhausts.push_back(e);
    }
    flames = scene.CreateGameObject("Flames", &v->transform());
    // Off at first, so that finding them active later proves the explosion switched them on.
    flames->SetActive(false);
    vc->flames = flames;
  }
};

class VehicleControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(true); }

  // A fresh scene; one frame runs, so every start-up is done. The drivetrain
  // has no axles to find its driven wheels on, so the test hands them over.
  void Start(bool with_controller) {
    app.reset();  // the old app must be gone before the new one starts
    // The old pointers refer to objects that went with the old app. Clearing them also leaves the
    // controller fields null when the next scene has none.
    r = Rig{};
    app = std::make_unique<test::HeadlessApp>(
        [this, with_controller](Scene& scene) { r.Build(scene, with_controller); });
    Frames(1);
    // The order matters: the broken axle tests expect different camber on the first and the second
    // wheel.
    r.dt->poweredWheels = {r.driven[0], r.driven[1]};
  }
  void Frames(int n) { app->RunFrames(n); }
  // Reads through the controller, so it must not be called after Start(false).
  bool Finished() const { return r.c->pulling_status == Pull_Statuses::finished; }
  // Joins the names with a plus sign, so two cameras left on give "Camera1+Camera2" and fail a
  // comparison with a single name.
  std::string ActiveCameras() const {
    std::string active;
    for (GameObject* cam : r.cams)
      if (cam->activeSelf()) active += (active.empty() ? "" : "+") + cam->name();
    return active;
  }

  std::unique_ptr<test::HeadlessApp> app;
  Rig r;
};

TEST_F(VehicleControllerTest, StartUpFindsThePullAndPutsTheVehicleCamerasFirst) {
  EXPECT_EQ(r.vc->controller.get(), r.c);
  EXPECT_EQ(r.vc->dt.get(), r.dt);
  EXPECT_EQ(r.vc->acc.get(), r.input);
  EXPECT_EQ(r.vc->sc.get(), r.sound);
  EXPECT_EQ(r.vc->wheelie.get(), r.wheelie);
  // The driver's rest height is recorded at start-up; the shake test below expects the driver to
  // come back to it.
  EXPECT_FLOAT_EQ(r.vc->driver_orig_location.y, 1.8f);
  ASSERT_EQ(r.vc->cameras_list.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(r.vc->cameras_list[i].get(), r.cams[i]) << i;
}

TEST_F(VehicleControllerTest, EndTestsOfTheVehicle) {
  // Each row changes one thing around a limit. While starting, engine speed decides: 1199 ends the
  // pull even at full throttle, and 1200 does not even at none. While pulling, throttle decides:
  // 800 rpm is below the bogged limit, yet a throttle of 0.5 keeps the pull going.
  struct Case {
    const char* what;
    Pull_Statuses status;
    float rpm;       // idle speed 1000
    float throttle;  // driver's raw throttle input
    // The limit is 3 s, and the counts lie on either side of it: 88 / 30 = 2.93 s and 92 / 30 =
    // 3.07 s. The 200 frames are 6.67 s, long enough for a wrongly running timer to show.
    int frames;
    bool ends;
  };
  const Case cases[] = {
      {"bogged engine while starting, 2.93 s", Pull_Statuses::starting, 1199, 1, 88, false},
      {"bogged engine while starting, 3.07 s", Pull_Statuses::starting, 1199, 1, 92, true},
      {"1.2 x idle speed is not bogged", Pull_Statuses::starting, 1200, 0, 200, false},
      {"throttle lifted while pulling, 3.07 s", Pull_Statuses::pulling, 800, 0.49f, 92, true},
      {"throttle at 0.5 is held", Pull_Statuses::pulling, 800, 0.5f, 200, false},
      {"no test while idle", Pull_Statuses::idle, 0, 0, 200, false},
  };
  for (const Case& k : cases) {
    // A new scene for each row, so neither the timer nor a finished pull carries over. It also
    // replaces r, which is why the parts are looked up through r afterwards.
    SetUp();
    r.c->pulling_status = k.status;
    r.dt->rpm = k.rpm;
    r.input->throttleInput = k.throttle;
    Frames(k.frames);
    EXPECT_EQ(Finished(), k.ends) << k.what;
    // Not ending is too weak a check here: the timer must not have begun to count at all.
    if (k.status == Pull_Statuses::idle) {
      EXPECT_EQ(r.vc->throttle_timer, 0) << k.what;
    }
  }
}

TEST_F(VehicleControllerTest, AnEngineThatRecoversAfter2Point9SecondsStartsTheTimerAgain) {
  r.c->pulling_status = Pull_Statuses::starting;
  r.dt->rpm = 1100;
  Frames(87);  // 2.9 s
  // One frame above 1200 is enough to clear the timer.
  r.dt->rpm = 1300;
  Frames(1);
  EXPECT_EQ(r.vc->throttle_timer, 0);
  r.dt->rpm = 1100;
  // The two slow stretches add up to 5.8 s, so a timer that kept its old count would have ended
  // the pull by now. The 5 frames that follow bring the second stretch alone to 92 frames, or 3.07
  // s.
  Frames(87);
  EXPECT_FALSE(Finished());
  Frames(5);
  EXPECT_TRUE(Finished());
}

TEST_F(VehicleControllerTest, CameraCycleGoesThroughTheVehicleCamerasThenTheBleachers) {
  // True goes to the first camera and false to the next one. The loop takes four steps through
  // four cameras, so its last step checks the wrap back to the start.
  r.vc->SwitchCameras(true);
  EXPECT_EQ(ActiveCameras(), "Camera1");
  for (const char* next : {"Camera2", "Camera3", "BleacherCamera", "Camera1"}) {
    r.vc->SwitchCameras(false);
    EXPECT_EQ(ActiveCameras(), next);
  }

  // With no cameras there is no next index to work out, so both kinds of call must leave the
  // active camera as it was.
  r.vc->cameras_list.clear();
  r.vc->SwitchCameras(false);
  r.vc->SwitchCameras(true);
  EXPECT_EQ(ActiveCameras(), "Camera1") << "an empty cycle changes nothing";
}

TEST_F(VehicleControllerTest, TouchControlsLeaveTheClutchToAnAutomaticClutch) {
  struct Case {
    bool use, auto_clutch, touch_throttle, touch_clutch;
  };
  // The rows share one vehicle and their order counts: the last one has to clear the throttle flag
  // that the row before it set.
  for (const Case& k : {Case{true, false, true, true}, Case{true, true, true, false},
                        Case{false, false, false, false}}) {
    r.vc->auto_clutch = k.auto_clutch;
    r.vc->UseTouchControls(k.use);
    EXPECT_EQ(r.input->touch_throttle, k.touch_throttle);
    EXPECT_EQ(r.input->touch_clutch, k.touch_clutch) << "auto clutch " << k.auto_clutch;
  }
}

TEST_F(VehicleControllerTest, BrokenAxleOnATruckBendsOnlyTheSecondDrivenWheel) {
  r.vc->is_truck = true;
  // A copy taken before the break, to show that a truck's frame stays exactly where it was.
  const Vector3 frame_at = r.frame->transform().position();
  r.vc->BreakWheel();
  EXPECT_FLOAT_EQ(r.driven[1]->camber, 20);
  EXPECT_FLOAT_EQ(r.driven[0]->camber, 0);
  EXPECT_FALSE(r.wheelie->force_down);
  EXPECT_EQ(r.frame->transform().position(), frame_at);
  EXPECT_EQ(r.sound->explosions, 1);
  EXPECT_TRUE(r.sound->stopping && r.sound->finished);
}

TEST_F(VehicleControllerTest, BrokenAxleOnATractorDropsAndShiftsTheFrameAndBendsBothWheels) {
  // The starting point for the shift. It must be read before the call, which moves the frame at
  // once without waiting for a frame to run.
  const Vector3 frame_at = r.frame->transform().position();
  r.vc->BreakWheel();
  EXPECT_FLOAT_EQ(r.driven[0]->camber, -15);
  EXPECT_FLOAT_EQ(r.driven[1]->camber, -25);
  EXPECT_TRUE(r.wheelie->force_down);
  EXPECT_NEAR(r.frame->transform().eulerAngles().y, 10, 1e-3);
  // The move is along the frame's own axes, so after the 10 degree turn.
  const float yaw = glm::radians(10.0f);
  // Turned by 10 degrees, the 1.25 m forward move splits into about 0.217 in x and 1.231 in z. Had
  // the move come before the turn, x would be 0. The drop of 0.2 is along the turning axis, so the
  // yaw leaves it alone.
  const Vector3 moved = r.frame->transform().position() - frame_at;
  EXPECT_NEAR(moved.x, 1.25f * std::sin(yaw), 1e-4);
  EXPECT_NEAR(moved.y, -0.2f, 1e-4);
  EXPECT_NEAR(moved.z, 1.25f * std::cos(yaw), 1e-4);
  EXPECT_EQ(r.sound->explosions, 1);
  EXPECT_TRUE(r.sound->stopping && r.sound->finished);
}

TEST_F(VehicleControllerTest, ExplosionShowsFlamesAndStopsTheSmokeTwoSecondsAfterStopping) {
  r.c->pulling_status = Pull_Statuses::finished;
  r.vc->Explosion();
  EXPECT_TRUE(r.vc->explosion);
  EXPECT_TRUE(r.flames->activeSelf());
  EXPECT_EQ(r.sound->explosions, 1);
  EXPECT_TRUE(r.sound->stopping && r.sound->finished);

  r.dt->velo = 2;
  // Four seconds, twice the delay, show that the time does not count while the vehicle rolls.
  Frames(120);
  EXPECT_TRUE(r.exhausts[0]->emitting) << "still rolling";
  // Slow creeping counts as standing, so the speed need not reach exactly 0 for the delay to run.
  r.dt->velo = 0.05f;
  Frames(58);  // 1.93 s at rest
  EXPECT_TRUE(r.exhausts[1]->emitting);
  // Brings the time at rest to 62 frames, or 2.07 s, just past the 2 s limit.
  Frames(4);
  EXPECT_FALSE(r.exhausts[0]->emitting);
  EXPECT_FALSE(r.exhausts[1]->emitting);
}

TEST_F(VehicleControllerTest, NeedlesSwingWithEngineSpeedAndRoadSpeed) {
  GameObject* rpm = CreateGameObject("RpmNeedle");
  GameObject* mph = CreateGameObject("MphNeedle");
  // The needles are attached after start-up, so the vehicle has to look at these fields while it
  // runs.
  r.vc->rpm_needle = rpm;
  r.vc->mph_needle = mph;
  r.vc->needle_max_angle = 240;
  // A quarter of the 240 degree swing is 60 degrees.
  r.dt->rpm = 1000;             // a quarter of 4000
  // 2.237 turns m/s into mph. Half of the 35 mph scale gives half the swing, 120 degrees.
  r.dt->velo = 17.5f / 2.237f;  // half of 35 mph
  Frames(1);
  EXPECT_NEAR(rpm->transform().localEulerAngles().y, 60, 1e-3);
  EXPECT_NEAR(mph->transform().localEulerAngles().y, 120, 1e-3);
}

TEST_F(VehicleControllerTest, DriverShakesWithSpeedAndSettlesAtRest) {
  Transform& d = r.driver->transform();
  r.dt->velo = 12;  // full shake from 10 m/s
  // The offset changes as the driver shakes, so each of the 30 frames is checked. It must stay
  // within 1 cm of the rest position sideways and lengthways, and the height must not move.
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    EXPECT_NEAR(d.localPosition().x, 0.3f, 0.01f);
    EXPECT_NEAR(d.localPosition().z, -0.4f, 0.01f);
    EXPECT_FLOAT_EQ(d.localPosition().y, 1.8f);
  }
  r.dt->velo = 0;
  // Pushed 0.2 m to the side and 0.2 m up. One frame takes x half way back, from 0.5 to 0.4, while
  // the height returns to 1.8 at once.
  d.SetLocalPosition({0.5f, 2, -0.4f});
  Frames(1);
  EXPECT_NEAR(d.localPosition().x, 0.4f, 1e-5) << "half the way back in one frame";
  EXPECT_FLOAT_EQ(d.localPosition().y, 1.8f);
}

TEST_F(VehicleControllerTest, ChainPointsAtTheHitchAndFallsBehindTheSledAtTheEnd) {
  Frames(1);
  Transform& chain = r.chain->transform();
  // Both vectors have length 1, so their dot product is 1 just when the chain points straight at
  // the hitch.
  const Vector3 to_hitch = glm::normalize(r.hitch->transform().position() - chain.position());
  EXPECT_NEAR(glm::dot(chain.forward(), to_hitch), 1, 1e-4);

  r.c->pulling_status = Pull_Statuses::finished;
  // Kept as a value, because the next frame already lowers the chain: each frame takes off 1/30 x
  // 1.5 = 5 percent of the height, here from 0.6 to 0.57.
  const float y = chain.position().y;
  Frames(1);
  EXPECT_EQ(chain.parent(), &r.sled->transform());
  EXPECT_NEAR(chain.position().y, y * (1 - kFrame * 1.5f), 1e-5);
  // Shrinking by a share never quite reaches 0, hence the limit below. Going from 0.6 to 0.01 at 5
  // percent a frame takes about 80 frames, so 150 leave plenty of room.
  Frames(150);
  EXPECT_LT(chain.position().y, 0.01f);
}

TEST_F(VehicleControllerTest, PostProcessingProfileFollowsTheQualityLevel) {
  struct Case {
    int quality;
    bool added;
    const char* profile;
  };
  for (const Case& k :
       {Case{0, false, ""}, Case{1, true, "Medium"}, Case{2, true, "High"}, Case{3, true, ""}}) {
    Prefs::SetInt("quality_level", k.quality);
    // A new camera for each level, since one that already has the component would hide whether
    // this call added it.
    GameObject* camera = CreateGameObject("Camera");
    r.vc->SetupPP(*camera);
    auto* pp = camera->GetComponent<PostProcessing>();
    ASSERT_EQ(pp != nullptr, k.added) << "quality " << k.quality;
    // Level 0 adds no component, so there is no profile to read.
    if (pp) {
      EXPECT_EQ(pp->profile, k.profile) << "quality " << k.quality;
    }
  }
  Prefs::SetInt("quality_level", 1);
  GameObject* camera = CreateGameObject("Camera");
  // A camera that brings its own component must keep it: no second one is added and its profile is
  // not replaced, even at a level that would choose "Medium".
  camera->AddComponent<PostProcessing>()->profile = "Own";
  r.vc->SetupPP(*camera);
  EXPECT_EQ(camera->GetComponents<PostProcessing>().size(), 1u);
  EXPECT_EQ(camera->GetComponent<PostProcessing>()->profile, "Own");
}

// A bogged engine in the starting state would end a pull in 3 s; with no pull
// controller found, none of the pull's steps run.
TEST_F(VehicleControllerTest, WithoutAPullControllerOnlyNeedlesAndDriverRun) {
  // In the garage the start-up does not look, even though a controller is there.
  SceneManager::Register("Garage", [this](Scene& scene) {
    // Loading the garage replaces the scene but not the app, so the rig is cleared and filled
    // again here and r then points at the new objects.
    r = Rig{};
    r.Build(scene, true);
  });
  SceneManager::LoadScene("Garage");
  Frames(2);
  // Everything after this depends on the garage being the active scene, so the test stops here if
  // the load has not taken effect.
  ASSERT_EQ(SceneManager::GetActiveScene().name(), "Garage");
  EXPECT_FALSE(r.vc->controller);
  // The rig does hold a controller, and r.c reaches it directly. With 500 rpm in the starting
  // state, 120 frames or 4 s would end a pull if the vehicle had found it.
  r.c->pulling_status = Pull_Statuses::starting;
  r.dt->rpm = 500;
  r.dt->velo = 12;
  // The hitch is there to aim at, so an unchanged rotation shows that the aiming step did not run.
  const Vector3 chain_rotation = r.chain->transform().eulerAngles();
  Frames(120);
  EXPECT_EQ(r.c->pulling_status, Pull_Statuses::starting);
  EXPECT_EQ(r.vc->throttle_timer, 0);
  EXPECT_EQ(r.chain->transform().eulerAngles(), chain_rotation);
  EXPECT_NE(r.driver->transform().localPosition().x, 0.3f) << "the driver still shakes";

  // Another scene without any controller.
  Start(false);
  EXPECT_FALSE(r.vc->controller);
  // Passes if the frames run through with no controller, sled or hitch in the scene.
  Frames(10);
}

// The failures and the camera cycle of a vehicle that has none of its optional
// parts do nothing, and say so where the player expected something.
TEST(VehicleControllerBare, MissingPartsAreSkipped) {
  VehicleController* vc = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    vc = scene.CreateGameObject("Bare")->AddComponent<VehicleController>();
  });
  app.RunFrames(2);
  // Created after the first frames, so the message looked for below comes from the calls that
  // follow and not from start-up.
  LogCapture log;
  vc->Explosion();
  vc->BreakWheel();
  // A broken axle takes a different path on a truck, so the call is made once for each kind of
  // vehicle.
  vc->is_truck = true;
  vc->BreakWheel();
  vc->SwitchCameras(true);
  vc->SwitchCameras(false);
  vc->DisableExhausts();
  vc->UseTouchControls(true);
  EXPECT_TRUE(log.Contains("no driver input"));
  // 100 frames are 3.33 s, longer than the 2 s smoke delay, so the steps that follow an explosion
  // also get their turn without any exhausts.
  app.RunFrames(100);
  EXPECT_TRUE(vc->explosion);
}

// The wander moves vehicle and sled by the same step, across the lane only, and
// only above 1 km/h; with a drift direction each physics step draws r from [0, 1].
TEST(DrivingTest, VehicleAndSledWanderTogetherOnceRolling) {
  struct Case {
    const char* what;
    float velo;  // m/s
    float num1;
    int sign;  // of the sideways move
  };
  // The speeds lie on both sides of the limit: 2 m/s is 7.2 km/h, and 0.25 m/s is 0.9 km/h. The
  // sign of num1 sets the direction, and 0 gives no move even when rolling.
  const Case cases[] = {
      {"drifting right", 2, 1, 1},
      {"drifting left", 2, -1, -1},
      {"no drift and no steering", 2, 0, 0},
      {"0.9 km/h is standing", 0.25f, 1, 0},
  };
  for (const Case& k : cases) {
    Driving* d = nullptr;
    Rigidbody* car = nullptr;
    Rigidbody* sled = nullptr;
    Drivetrain* dt = nullptr;
    test::HeadlessApp app([&](Scene& scene) {
      GameObject* v = scene.CreateGameObject("Vehicle");
      car = v->AddComponent<Rigidbody>();
      // A kinematic body is not moved by forces or gravity, so any change of position comes from
      // the code under test.
      car->SetKinematic(true);
      car->useGravity = false;
      d = v->AddComponent<Driving>();
      GameObject* s = scene.CreateGameObject("Sled");
      s->transform().SetPosition({0, 0, -6});
      sled = s->AddComponent<Rigidbody>();
      sled->SetKinematic(true);
      sled->useGravity = false;
      d->sled = sled;
      // A stand-in on its own object, so no engine step rewrites its speed.
      dt = scene.CreateGameObject("Engine")->AddComponent<Drivetrain>();
    });
    app.RunFrames(1);
    // Set once the first frame has run, so start-up is over before the test puts in its own engine
    // and drift.
    d->dt = dt;
    d->num1 = k.num1;
    dt->velo = k.velo;
    const Vector3 car_at = car->position();
    app.RunFrames(30);  // 50 physics steps of 0.02 s
    const float moved = car->position().x - car_at.x;
    // The difference of the two comparisons is 1, 0 or -1. A row that expects 0 therefore demands
    // no movement at all, without a margin.
    EXPECT_EQ((moved > 0) - (moved < 0), k.sign) << k.what;
    // The 30 frames last one second, so a speed limit of 1 m/s allows at most 1 m, whatever
    // numbers are drawn.
    EXPECT_LE(std::abs(moved), 1.0f) << k.what << ": at most 1 m/s";
    // The sled began at x 0, so its position is also the distance it has moved and must match the
    // vehicle's.
    EXPECT_NEAR(sled->position().x, moved, 1e-5) << k.what;
    EXPECT_FLOAT_EQ(sled->position().z, -6) << k.what;
    EXPECT_FLOAT_EQ(car->position().z, car_at.z) << k.what;
  }
}

}  // namespace
}  // namespace fp
