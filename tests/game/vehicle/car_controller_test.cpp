/*
 * Checks how keys, axes, sliders, tilt and touches become pedal, steering and gear commands on a
 * vehicle. The fixture switches the physics parts off, so what stands in the drivetrain and wheels
 * was put there by the test or by the input controller. A frame's raw input is read after its
 * physics step, and the next physics step smooths it and hands it on; raw values can therefore be
 * checked after one frame, while smoothed ones need more. Where cases must not affect each other,
 * the scene is built anew for each one. The last tests turn to the choice of input variant, the
 * touch buttons and small screen controls.
 */
#include "game/vehicle/car_controller.h"

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/widgets.h"
#include "game/pull/controller.h"
#include "game/vehicle/axis_car_controller.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/car_dynamics.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/mobile_car_controller.h"
#include "game/vehicle/pull_screen_controls.h"
#include "game/vehicle/wheel.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

constexpr float kStep = 0.02f;  // one frame of this length runs exactly one physics step

// A pull screen and a vehicle whose engine, dynamics and wheels stand still: the
// test sets their fields by hand and reads what the driver input wrote into them.
// Frames of kStep run one physics step (last frame's raw input) and then the
// frame's input step.
class CarControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { Build(); }

  // Tests call this again for each case to start from default values. It replaces input, dt,
  // wheels and the other pointers, so a copy a test took of them before is dangling afterwards,
  // and settings such as ManualClutch have to be made again.
  void Build() {
    app.reset();  // the old app must be gone before the new one starts
    app = std::make_unique<test::HeadlessApp>([this](Scene& scene) {
      GameObject* pull = scene.CreateGameObject("Controller");
      pull->SetTag("Controller");
      controller = pull->AddComponent<Controller>();
      controller->SetEnabled(false);  // the test sets the pull's status itself
      throttle_slider = AddWidget<UISlider>(*pull, "ThrottleSlider", {1740, 450, 120, 570});
      clutch_slider = AddWidget<UISlider>(*pull, "ClutchSlider", {60, 450, 120, 570});
      controller->throttle_slider = throttle_slider;
      controller->clutch_slider = clutch_slider;

      GameObject* v = scene.CreateGameObject("Vehicle");
      input = v->AddComponent<AxisCarController>();
      dt = v->AddComponent<Drivetrain>();
      dt->SetEnabled(false);
      cd = v->AddComponent<CarDynamics>();
      cd->SetEnabled(false);
      axles = v->AddComponent<Axles>();
      Wheel** corners[] = {&axles->frontAxle.leftWheel, &axles->frontAxle.rightWheel,
                           &axles->rearAxle.leftWheel, &axles->rearAxle.rightWheel};
      for (int i = 0; i < 4; ++i) {
        GameObject* w = scene.CreateGameObject("Wheel" + std::to_string(i), &v->transform());
        wheels[i] = w->AddComponent<Wheel>();
        wheels[i]->wheelPos = static_cast<WheelPos>(i);
        wheels[i]->SetEnabled(false);
        *corners[i] = wheels[i];
      }
      axles->CollectWheels();
    });
    // Gear indices as the default table gives them once the gearbox has started.
    dt->neutral = 1;
    dt->first = 2;
    dt->firstReverse = 0;
    dt->gear = 1;
    dt->poweredWheels = {wheels[2], wheels[3]};
  }

  // These frames last 0.02 s, those of app->RunFrames 1/30 s: one second is 50 of the first or 30
  // of the second.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app->RunFrame(kStep);
  }
  // Forgets any gear request so the next frame may make a new one.
  void ClearGearRequest(int gear) {
    // The drivetrain is disabled and does not take a gear on its own, so a request stays pending
    // until the test clears it here.
    dt->gear = gear;
    dt->changingGear = false;
    dt->nextGear = -1;
  }
  void ManualClutch() {
    dt->automatic = false;
    dt->autoClutch = false;
  }

  std::unique_ptr<test::HeadlessApp> app;
  Controller* controller = nullptr;
  UISlider* throttle_slider = nullptr;
  UISlider* clutch_slider = nullptr;
  AxisCarController* input = nullptr;
  Drivetrain* dt = nullptr;
  CarDynamics* cd = nullptr;
  Axles* axles = nullptr;
  Wheel* wheels[4] = {};  // front left, front right, rear left, rear right
};

// The keys, the wheel, a dragged slider and the trigger all move the one pedal; it stays
// where they leave it. Frames are 1/30 s, so the keys move it 1/60 of its travel a frame.
TEST_F(CarControllerTest, ProportionalClutchStaysWhereTheDevicesLeaveIt) {
  // The steps run on one scene and each starts from the pedal the last one left, so their order
  // matters.
  struct Step {
    const char* what;
    std::function<void()> act;
    int frames;
    float clutch_input;  // 1 on the floor, 0 fully up
  };
  const auto key = [](KeyCode k, bool down) { return [=] { Input::SetKey(k, down); }; };
  // Thirty frames of C at 1/60 bring the input from 1 to 0.5, and 15 frames of X take it to 0.75.
  // Two wheel notches of 0.05 then give 0.65, and one back 0.7. Shift and the trigger only cover
  // the kept pedal, so 0.75 and 0.7 return after them. The last 90 frames would move it by 1.5,
  // but it stops at 0.
  const std::vector<Step> steps = {
      {"at rest the pedal is on the floor", [] {}, 1, 1},
      {"C held 1 s raises it half way", key(KeyCode::c, true), 30, 0.5f},
      {"let go, it stays", key(KeyCode::c, false), 30, 0.5f},
      {"X held 0.5 s lowers it a quarter", key(KeyCode::x, true), 15, 0.75f},
      {"let go of X, it stays", key(KeyCode::x, false), 10, 0.75f},
      {"Left Shift puts it on the floor", key(KeyCode::left_shift, true), 5, 1},
      {"and gives it back when let go", key(KeyCode::left_shift, false), 1, 0.75f},
      {"two wheel notches raise it a tenth", [] { Input::AddMouseWheel(2); }, 1, 0.65f},
      {"a notch back lowers it 5 %", [] { Input::AddMouseWheel(-1); }, 1, 0.7f},
      {"the trigger squeezed further takes over",
       [] { Input::SetControllerAxis(ControllerAxis::left_trigger, 0.91f); }, 1, 0.1f},
      {"and let go hands back the kept pedal",
       [] { Input::SetControllerAxis(ControllerAxis::left_trigger, 0); }, 1, 0.7f},
      {"C past the top stops there", key(KeyCode::c, true), 90, 0},
  };
  ManualClutch();
  for (const Step& step : steps) {
    step.act();
    app->RunFrames(step.frames);
    EXPECT_NEAR(input->clutchInput, step.clutch_input, 1e-3f) << step.what;
    EXPECT_NEAR(clutch_slider->value(), 1 - input->clutchInput, 1e-5f) << step.what;
  }
  Input::Reset();
}

TEST_F(CarControllerTest, DraggedDesktopSlidersSetThePedalsAndStayWhereTheyAreLeft) {
  ManualClutch();
  input->desktop_sliders = true;
  app->RunFrame(1.0f / 30);
  // The clutch slider shows the pedal's height, so 0.4 there is a clutchInput of 1 - 0.4 = 0.6,
  // while the throttle slider's value is passed on as it is.
  clutch_slider->SetValue(0.4f);  // the mouse drags the clutch slider
  throttle_slider->SetValue(0.6f);
  app->RunFrame(1.0f / 30);
  EXPECT_NEAR(input->clutchInput, 0.6f, 1e-4f);
  EXPECT_NEAR(input->throttleInput, 0.6f, 1e-4f);
  app->RunFrames(30);  // let go: nothing springs back
  EXPECT_NEAR(input->clutchInput, 0.6f, 1e-4f);
  // The drag also moved the position the keys work on. Six frames of C add 6/60 to its 0.4, which
  // gives a height of 0.5 and so a clutchInput of 0.5.
  EXPECT_NEAR(input->key_clutch_pos, 0.4f, 1e-4f);
  Input::SetKey(KeyCode::c, true);  // the keys go on from where the mouse left it
  app->RunFrames(6);
  Input::SetKey(KeyCode::c, false);
  EXPECT_NEAR(input->clutchInput, 0.5f, 1e-3f);
  Input::SetKey(KeyCode::w, true);
  app->RunFrame(1.0f / 30);
  EXPECT_EQ(input->throttleInput, 1) << "the throttle key opens it further";
  Input::Reset();
}

// The original hold-to-raise clutch key, kept as a choice: held, it raises the pedal at half its
// travel a second; let go, the pedal drops to the floor (or to the joystick's pedal).
TEST_F(CarControllerTest, HoldToRaiseClutchKeyDropsThePedalWhenLetGo) {
  struct Case {
    const char* what;
    bool joystick;
    float joystick_value;
    float after_release;
  };
  const Case cases[] = {
      {"no joystick: pedal on the floor", false, 0, 1},
      {"joystick pedal at 0.3", true, 0.3f, 0.7f},
  };
  for (const Case& k : cases) {
    Build();
    ManualClutch();
    input->clutch_key_mode = CarController::ClutchKeyMode::hold_to_raise;
    if (k.joystick) Input::SetScript(InputScript().Axis(0, "ClutchJoystick", k.joystick_value));
    app->RunFrame(1.0f / 30);
    // The key's own pedal height rests at 0.01, not 0. So after 1 s it is 0.51 and clutchInput
    // 0.49; 70 frames would lift it past 1, where it stops. With the key let go, the joystick's
    // 0.3 gives 1 - 0.3 = 0.7.
    EXPECT_FLOAT_EQ(input->key_clutch_pos, 0.01f) << k.what;
    Input::SetKey(KeyCode::c, true);
    app->RunFrames(30);  // 1 s
    EXPECT_NEAR(input->clutchInput, 0.49f, 1e-4f) << k.what;
    EXPECT_NEAR(clutch_slider->value(), 0.51f, 1e-4f) << k.what;
    app->RunFrames(40);
    EXPECT_FLOAT_EQ(input->clutchInput, 0) << k.what << ": held past 2 s, pedal at the top";
    Input::SetKey(KeyCode::c, false);
    app->RunFrame(1.0f / 30);
    EXPECT_FLOAT_EQ(input->clutchInput, k.after_release) << k.what;
    EXPECT_FLOAT_EQ(input->key_clutch_pos, 0.01f) << k.what;
  }
}

// A shift asked for with the pedal up dips the clutch until the gearbox takes the gear,
// then gives the pedal back where it was.
TEST_F(CarControllerTest, ShiftingWithThePedalUpDipsTheClutchForTheShift) {
  ManualClutch();
  // Index 0 is reverse, 1 neutral and 2 first, which agrees with the indices set in Build. The
  // lever is switched off on the next line so that the shift buttons are read.
  dt->gearRatios = {-3, 0, 3, 2};
  dt->shifter = false;
  input->key_clutch_pos = 0.6f;
  app->RunFrames(3);
  ASSERT_NEAR(input->clutchInput, 0.4f, 1e-4f);
  Input::SetScript(InputScript().Press(Time::unscaledTimeAsDouble, "ShiftUp", 0.05));
  bool dipped = false;
  // Ends when first gear is in, or after 10 frames. The dip may last a single frame, so dipped
  // remembers it once seen.
  for (int i = 0; i < 10 && dt->gear != dt->first; ++i) {
    app->RunFrame(kStep);
    dipped = dipped || input->clutchInput == 1;
    // The gearbox is driven by hand here: take a pending request at once.
    if (dt->changingGear) ClearGearRequest(dt->nextGear);
  }
  EXPECT_TRUE(dipped) << "the pedal went to the floor for the shift";
  EXPECT_EQ(dt->gear, dt->first);
  app->RunFrames(2);
  EXPECT_NEAR(input->clutchInput, 0.4f, 1e-4f) << "the pedal is back where it was";
  Input::Reset();
}

TEST_F(CarControllerTest, AutomaticClutchPedalMovesOnlyWhileTheClutchEngages) {
  Frames(1);
  EXPECT_FLOAT_EQ(input->clutchInput, 0);
  EXPECT_FLOAT_EQ(clutch_slider->value(), 1);
  dt->engaging = true;
  // The pedal height grows by half its travel a second, so after 50 frames of 0.02 s it is 0.5.
  // When the engaging ends the pedal counts as fully up again, but auto_clutch_pos keeps its 0.5.
  Frames(50);  // 1 s
  EXPECT_NEAR(input->clutchInput, 0.5f, 1e-4f);
  EXPECT_NEAR(clutch_slider->value(), 0.5f, 1e-4f);
  dt->engaging = false;
  Frames(1);
  EXPECT_FLOAT_EQ(input->clutchInput, 0);
  EXPECT_NEAR(input->auto_clutch_pos, 0.5f, 1e-4f) << "the pedal travel is kept";
}

TEST_F(CarControllerTest, TouchSlidersAndTiltDriveThePedalsAndSteering) {
  struct Case {
    const char* what;
    bool touch_clutch, touch_throttle;
    float clutch_slider, throttle_slider;
    float tilt_x, keyboard_steer;
    float clutch, throttle, steer;
  };
  // Without touch the automatic clutch rests with the pedal up (clutchInput 0).
  const Case cases[] = {
      {"clutch slider at 0.3", true, false, 0.3f, 0, 0, 0, 0.7f, 0, 0},
      {"throttle slider at 0.6", false, true, 0, 0.6f, 0, 0, 0, 0.6f, 0},
      {"tilt of 0.3 steers 0.6", false, true, 0, 0, 0.3f, 0, 0, 0, 0.6f},
      {"tilt within 0.1 does not steer", false, true, 0, 0, 0.09f, 0, 0, 0, 0},
      {"strong tilt steers fully", false, true, 0, 0, -0.8f, 0, 0, 0, -1},
      {"the keys win over tilt", false, true, 0, 0, 0.3f, -1, 0, 0, -1},
      {"tilt without touch play does nothing", false, false, 0, 0, 0.3f, 0, 0, 0, 0},
  };
  // Tilt is doubled and cut at 1: 0.3 steers 0.6, and -0.8, doubled to -1.6, steers -1. A tilt of
  // 0.09 is below the 0.1 needed and gives 0, not 0.18.
  for (const Case& k : cases) {
    Build();
    input->touch_clutch = k.touch_clutch;
    input->touch_throttle = k.touch_throttle;
    clutch_slider->SetValue(k.clutch_slider);
    throttle_slider->SetValue(k.throttle_slider);
    Input::SetAcceleration({k.tilt_x, 0, -1});
    if (k.keyboard_steer != 0)
      Input::SetScript(InputScript().Axis(0, "Horizontal", k.keyboard_steer));
    Frames(3);
    EXPECT_FLOAT_EQ(input->clutchInput, k.clutch) << k.what;
    // A clutch slider that is not in touch use is written, not read: in the throttle cases it is
    // set to 0 and ends at 1, the raised pedal.
    EXPECT_FLOAT_EQ(clutch_slider->value(), 1 - k.clutch) << k.what << ": slider shows 1 - pedal";
    EXPECT_FLOAT_EQ(input->throttleInput, k.throttle) << k.what;
    EXPECT_FLOAT_EQ(input->steerInput, k.steer) << k.what;
  }
}

TEST_F(CarControllerTest, AStoppedOrFinishedPullHoldsTheVehicleWhateverThePlayerDoes) {
  struct Case {
    Pull_Statuses status;
    float speed;  // m/s
    bool held;
  };
  const Case cases[] = {
      {Pull_Statuses::finished, 0, true},   {Pull_Statuses::finished, 5, true},
      {Pull_Statuses::pulling, 0.1f, true}, {Pull_Statuses::pulling, 0.2f, false},
      {Pull_Statuses::starting, 0, false},  {Pull_Statuses::idle, 0, false},
  };
  for (const Case& k : cases) {
    Build();
    ManualClutch();
    Input::SetScript(InputScript().Axis(0, "Throttle", 1).Axis(0, "Horizontal", -1));
    // The pedals first reach their full values under the script, so a held case has to take them
    // back and not just keep them from moving.
    Frames(10);
    controller->pulling_status = k.status;
    // The hold looks at the drivetrain's speed, dt->velo; a pull counts as stopped at 0.1 m/s but
    // not at 0.2. The tests for reverse and for the driving aids set cd->velo instead.
    dt->velo = k.speed;
    Frames(1);
    const std::string what = "status " + std::to_string(static_cast<int>(k.status)) + " at " +
                             std::to_string(k.speed) + " m/s";
    EXPECT_FLOAT_EQ(input->throttleInput, k.held ? 0 : 1) << what;
    EXPECT_FLOAT_EQ(input->clutchInput, 1) << what;  // no joystick: pedal down either way
    EXPECT_FLOAT_EQ(input->brakeInput, k.held ? 1 : 0) << what;
    EXPECT_FLOAT_EQ(input->steerInput, k.held ? 0 : -1) << what;
    EXPECT_FLOAT_EQ(input->brake_left, k.held ? 0 : -1) << what;
    Frames(10);  // the smoothing settles
    EXPECT_FLOAT_EQ(dt->throttle, k.held ? 0 : 1) << what;
    EXPECT_FLOAT_EQ(wheels[0]->brake, k.held ? 1 : 0) << what;
    EXPECT_FLOAT_EQ(dt->clutch->GetClutchPosition(), 0) << what;
  }
}

TEST_F(CarControllerTest, SteeringPastAFifthBrakesTheRearWheelOnThatSide) {
  struct Case {
    float steer, left, right;
  };
  const Case cases[] = {{-0.5f, -0.5f, 0}, {0.5f, 0, 0.5f}, {-1, -1, 0}, {-0.2f, 0, 0},
                        {0.2f, 0, 0},      {0.1f, 0, 0},    {0, 0, 0}};
  // The limit itself does not brake: 0.2 gives 0, while 0.5 gives 0.5, the whole steering value
  // and not the part above the limit. The left brake keeps the negative sign.
  for (const Case& k : cases) {
    Build();
    Input::SetScript(InputScript().Axis(0, "Horizontal", k.steer));
    // The first frame reads the steering, and the second one's physics step passes the brakes to
    // the wheels.
    Frames(2);
    EXPECT_FLOAT_EQ(input->brake_left, k.left) << "steering " << k.steer;
    EXPECT_FLOAT_EQ(input->brake_right, k.right) << "steering " << k.steer;
    EXPECT_FLOAT_EQ(wheels[2]->brake_left, k.left) << "rear left, steering " << k.steer;
    EXPECT_FLOAT_EQ(wheels[3]->brake_right, k.right) << "rear right, steering " << k.steer;
    EXPECT_FLOAT_EQ(wheels[0]->brake_left + wheels[1]->brake_right, 0) << "front wheels untouched";
  }
}

TEST_F(CarControllerTest, HPatternShifterAsksForTheGearOfTheHeldLeverAndNeutralWithoutOne) {
  dt->shifter = true;
  // Unlike a shift button, the lever asks anew in each frame: the request is wiped before each of
  // the three, and neutral is asked for again.
  for (int frame = 0; frame < 3; ++frame) {
    ClearGearRequest(3);
    Frames(1);
    EXPECT_TRUE(dt->changingGear) << "frame " << frame;
    EXPECT_EQ(dt->nextGear, 1) << "frame " << frame;
  }
  struct Case {
    const char* lever;
    int gear;
  };
  const Case cases[] = {{"reverse", 0}, {"neutral", 1}, {"first", 2}, {"third", 4}};
  for (const Case& k : cases) {
    ClearGearRequest(5);
    Input::SetScript(InputScript().Down(0, k.lever));
    Frames(1);
    EXPECT_EQ(dt->nextGear, k.gear) << k.lever;
  }
}

TEST_F(CarControllerTest, ShiftButtonsAskForTheNextGearOnceAPress) {
  ManualClutch();
  Frames(1);  // the pedal goes down, so the manual gearbox accepts a shift
  ClearGearRequest(2);
  Input::SetScript(InputScript().Down(0, "ShiftUp"));
  Frames(1);
  EXPECT_EQ(dt->nextGear, 3);
  ClearGearRequest(2);
  Frames(1);
  EXPECT_FALSE(dt->changingGear) << "a held button asks once";
  Input::SetScript(InputScript().Up(0, "ShiftUp"));
  Frames(1);
  Input::SetScript(InputScript().Down(0, "ShiftUp").Down(0, "ShiftDown"));
  Frames(1);
  EXPECT_FALSE(dt->changingGear) << "both buttons at once cancel";
  ClearGearRequest(2);
  Input::SetScript(InputScript().Down(0, "ShiftDown"));
  Frames(1);
  EXPECT_EQ(dt->nextGear, 1);
}

TEST_F(CarControllerTest, ThrottleNeverFallsBelowIdleAndTheGovernorLeavesThePedal) {
  struct Case {
    const char* what;
    int gear;
    float idle, pedal, reverse_limit;
    bool triggered;  // the governor meters the fuel
    float throttle;
  };
  const Case cases[] = {
      {"forward gear, pedal up", 2, 0.2f, 0, 1, false, 0.2f},
      {"neutral, pedal up", 1, 0.2f, 0, 1, false, 0.2f},
      {"forward gear, pedal part way", 2, 0.2f, 0.7f, 1, false, 0.7f},
      {"neutral takes the reverse limit", 1, 0.1f, 1, 0.5f, false, 0.5f},
      {"idle wins over a lower limit", 1, 0.2f, 1, 0.1f, false, 0.2f},
      {"governor metering: the pedal stays", 2, 0.2f, 1, 1, true, 1},
  };
  // The expected value is the pedal cut to the reverse limit in neutral, then raised to idle. A
  // pedal of 1 with a limit of 0.5 and an idle of 0.1 gives 0.5; with a limit of 0.1 and an idle
  // of 0.2 it gives 0.2.
  for (const Case& k : cases) {
    Build();
    ManualClutch();
    dt->gear = k.gear;
    input->maxThrottleInReverse = k.reverse_limit;
    Input::SetScript(InputScript().Axis(0, "Throttle", k.pedal));
    Frames(10);
    dt->idlethrottle = k.idle;
    dt->revLimiterTriggered = k.triggered;
    Frames(1);
    EXPECT_FLOAT_EQ(dt->throttle, k.throttle) << k.what;
    EXPECT_FLOAT_EQ(input->throttle, k.throttle) << k.what;
  }
}

TEST_F(CarControllerTest, SmoothingMovesThePedalsAndSteeringAtTheirRates) {
  Input::SetScript(
      InputScript().Axis(0, "Throttle", 1).Axis(0, "Brake", 1).Axis(0, "Horizontal", 1));
  ManualClutch();
  Frames(3);  // the input arrives in frame 1 and two physics steps use it
  // A step of 0.02 s at 0.1 s for full travel moves 0.2, so two steps give 0.4. deltaSteering is
  // the last step alone.
  EXPECT_NEAR(input->throttle, 0.4f, 1e-5f) << "0.1 s from 0 to full";
  EXPECT_NEAR(input->brake, 0.4f, 1e-5f);
  EXPECT_NEAR(input->steering, 0.4f, 1e-5f) << "standing still: 0.1 s per unit";
  EXPECT_NEAR(input->deltaSteering, 0.2f, 1e-5f);
  EXPECT_NEAR(wheels[1]->steering, 0.4f, 1e-5f);
  EXPECT_NEAR(wheels[3]->brake, 0.4f, 1e-5f);
  Frames(5);
  EXPECT_FLOAT_EQ(input->throttle, 1) << "never past the input";
  EXPECT_FLOAT_EQ(input->steering, 1);

  dt->automatic = true;
  dt->changingGear = true;
  dt->gear = 2;
  // The throttle heads for 0 while the gear changes, and two steps of 0.2 bring it from 1 to 0.6.
  Frames(2);
  EXPECT_NEAR(input->throttle, 0.6f, 1e-5f) << "an automatic gearbox shifting closes the throttle";

  // One smoothed step would go from 0.6 to 0.8, so reaching 1 in a single frame shows that the
  // smoothing is off.
  input->smoothInput = false;
  dt->changingGear = false;
  Frames(1);
  EXPECT_FLOAT_EQ(input->throttle, 1) << "unsmoothed input passes at once";
}

TEST_F(CarControllerTest, AutomaticReverseSwapsThePedalsAtAStandstill) {
  struct Case {
    const char* what;
    bool automatic, was_reverse;
    float brake_pedal, throttle_pedal, speed;
    bool reverse;
    int requested;  // -1: no request
  };
  const Case cases[] = {
      {"brake at a standstill selects reverse", true, false, 1, 0, 0, true, 0},
      {"throttle at a standstill selects first", true, true, 0, 1, 0, false, 2},
      {"both pedals: forward", true, false, 1, 1, 0, false, 0},
      {"brake while rolling forward only brakes", true, false, 1, 0, 2, false, -1},
      {"the brake pedal drives on in reverse", true, true, 1, 0, 2, true, -1},
      {"no automatic gearbox: no reverse", false, true, 1, 0, 0, false, -1},
  };
  for (const Case& k : cases) {
    Build();
    dt->automatic = k.automatic;
    dt->gear = k.was_reverse ? 0 : 1;
    input->reverse = k.was_reverse;
    cd->velo = k.speed;
    Input::SetScript(
        InputScript().Axis(0, "Brake", k.brake_pedal).Axis(0, "Throttle", k.throttle_pedal));
    Frames(1);
    EXPECT_EQ(input->reverse, k.reverse) << k.what;
    EXPECT_EQ(dt->changingGear ? dt->nextGear : -1, k.requested) << k.what;
    // In reverse the brake pedal drives and the throttle pedal brakes, so the raw inputs trade
    // places. One frame is enough, since no smoothed value is looked at.
    const bool swapped = k.reverse;
    EXPECT_FLOAT_EQ(input->brakeInput, swapped ? k.throttle_pedal : k.brake_pedal) << k.what;
    EXPECT_FLOAT_EQ(input->throttleInput, swapped ? k.brake_pedal : k.throttle_pedal) << k.what;
  }
}

TEST_F(CarControllerTest, AntiLockBrakesFreeALockingWheel) {
  ManualClutch();
  cd->velo = 10;  // 36 km/h
  wheels[2]->onGroundDown = true;
  // Wheel 0 alone is given a slip that counts as locking. The driver's brake stays at 1 and just
  // that wheel is freed; with ABS off the same slip no longer matters.
  wheels[0]->longitudinalSlip = -1.2f;
  Input::SetScript(InputScript().Axis(0, "Brake", 1));
  Frames(10);
  EXPECT_FLOAT_EQ(input->brake, 1);
  EXPECT_FLOAT_EQ(wheels[0]->brake, 0) << "locking";
  EXPECT_FLOAT_EQ(wheels[1]->brake, 1);
  EXPECT_FLOAT_EQ(wheels[3]->brake, 1);

  input->ABS = false;
  Frames(1);
  EXPECT_FLOAT_EQ(wheels[0]->brake, 1) << "without ABS every wheel brakes";
}

TEST_F(CarControllerTest, TractionControlCutsTheThrottleWhenThePoweredWheelsSpin) {
  struct Case {
    float slip;
    float max_throttle;
    bool triggered;
  };
  // The throttle limit falls by the slip above 1: 1.05 leaves 0.95 and 1.5 leaves 0.5. The
  // triggered flag comes later than the cut, as 1.05 does not set it.
  const Case cases[] = {{0.5f, 1, false}, {1.05f, 0.95f, false}, {1.5f, 0.5f, true}};
  for (const Case& k : cases) {
    Build();
    ManualClutch();
    dt->gear = 2;
    // The clutch has to be closed for the engine to drive the wheels. The script keeps
    // ClutchJoystick at 1 as well, because a manual pedal that no device raises rests on the floor
    // and would open it again.
    dt->clutch->SetClutchPosition(1);
    cd->velo = 10;
    wheels[2]->onGroundDown = true;
    wheels[3]->longitudinalSlip = k.slip;
    Input::SetScript(InputScript().Axis(0, "Throttle", 1).Axis(0, "ClutchJoystick", 1));
    Frames(10);
    EXPECT_FLOAT_EQ(input->maxThrottle, k.max_throttle) << "slip " << k.slip;
    EXPECT_EQ(input->TCSTriggered, k.triggered) << "slip " << k.slip;
    EXPECT_FLOAT_EQ(dt->throttle, k.max_throttle) << "slip " << k.slip;
  }
}

TEST_F(CarControllerTest, SelectingTheInputVariantEnablesOneAndExternalStopsThemAll) {
  GameObject& vehicle = input->gameObject();
  auto* mobile = vehicle.AddComponent<MobileCarController>();

  // The chosen variant is enabled, the other one disabled and the drivetrain pointed at the chosen
  // one, so that two controllers do not write the same throttle.
  EXPECT_EQ(SelectInputVariant(vehicle, "mobile"), mobile);
  EXPECT_TRUE(mobile->enabled());
  EXPECT_FALSE(input->enabled());
  EXPECT_EQ(dt->carController.get(), mobile);

  EXPECT_EQ(SelectInputVariant(vehicle, "axis"), input);
  EXPECT_TRUE(input->enabled());
  EXPECT_FALSE(mobile->enabled());
  EXPECT_EQ(dt->carController.get(), input);

  EXPECT_EQ(SelectInputVariant(vehicle, "mouse"), input) << "no mouse variant: nothing changes";
  EXPECT_EQ(SelectInputVariant(vehicle, "joystick"), input);
  EXPECT_TRUE(input->enabled());

  // Three different values above 0, so each of the zeros found after the change to external must
  // have been written by it.
  input->throttle = 0.6f;
  mobile->throttle = 0.4f;
  dt->throttle = 0.7f;
  EXPECT_EQ(SelectInputVariant(vehicle, "external"), nullptr);
  EXPECT_FLOAT_EQ(dt->throttle, 0);
  EXPECT_FLOAT_EQ(input->throttle, 0);
  EXPECT_FLOAT_EQ(mobile->throttle, 0);
  EXPECT_FALSE(input->enabled());
  EXPECT_FALSE(mobile->enabled());
  dt->throttle = 0.7f;
  Frames(3);
  EXPECT_FLOAT_EQ(dt->throttle, 0.7f) << "a disabled variant no longer writes the throttle";
}

TEST_F(CarControllerTest, SelectingAMissingVariantAddsIt) {
  GameObject& vehicle = input->gameObject();
  CarController* mobile = SelectInputVariant(vehicle, "mobile");
  ASSERT_NE(mobile, nullptr);
  EXPECT_EQ(vehicle.GetComponent<MobileCarController>(), mobile);
  EXPECT_FALSE(input->enabled());
}

TEST_F(CarControllerTest, MobileButtonsAreHeldByTouchesOnTheirPictures) {
  GameObject& vehicle = input->gameObject();
  auto* mobile = static_cast<MobileCarController*>(SelectInputVariant(vehicle, "mobile"));
  GameObject* pad = SceneManager::GetActiveScene().CreateGameObject("Pad");
  // Pictures are laid out at 1.5 units to a touch pixel. Touch 0 at (1100, 120) is 720 - 120 = 600
  // from the top, so (1650, 900) in the layout, the middle of this picture. Touch 1 comes out at
  // (1575, 225), the middle of gear-up.
  mobile->throttleButton.texture = AddWidget<UIPanel>(*pad, "Throttle", {1500, 750, 300, 300});
  mobile->brakeButton.texture = AddWidget<UIPanel>(*pad, "Brake", {120, 750, 300, 300});
  mobile->gearUpButton.texture = AddWidget<UIPanel>(*pad, "GearUp", {1500, 150, 150, 150});
  ClearGearRequest(2);
  // This variant steers by the y part with its sign turned and does not double it: 0.5 gives -0.5.
  Input::SetAcceleration({0, 0.5f, -0.87f});
  // Touches count from the bottom-left corner: y = 720 - the picture's y from the top.
  Input::SetTouch(0, {1100, 120});
  Input::SetTouch(1, {1050, 570});
  Frames(1);
  EXPECT_FLOAT_EQ(mobile->throttleInput, 1);
  EXPECT_FLOAT_EQ(mobile->brakeInput, 0);
  EXPECT_FLOAT_EQ(mobile->steerInput, -0.5f);
  // A pressed picture has an alpha of 0.2 and an idle one 0.3. Gear-up goes back to 0.3 in the
  // second frame although the finger stays on it.
  EXPECT_FLOAT_EQ(mobile->throttleButton.texture->background.a, 0.2f);
  EXPECT_FLOAT_EQ(mobile->brakeButton.texture->background.a, 0.3f);
  EXPECT_EQ(dt->nextGear, 3) << "a new touch on gear-up";

  ClearGearRequest(2);
  Frames(1);
  EXPECT_FALSE(dt->changingGear) << "a touch taps a gear button only in its first frame";
  EXPECT_FLOAT_EQ(mobile->gearUpButton.texture->background.a, 0.3f);
  EXPECT_FLOAT_EQ(mobile->throttleInput, 1) << "still held";

  Input::RemoveTouch(0);
  Input::RemoveTouch(1);
  Frames(1);
  EXPECT_FLOAT_EQ(mobile->throttleInput, 0) << "a lifted finger holds nothing";
}

TEST_F(CarControllerTest, ALetGoSliderSpringsBackToZeroAndAPressedOneStays) {
  GameObject* object = SceneManager::GetActiveScene().CreateGameObject("Pedal");
  auto* slider = object->AddComponent<UISlider>();
  auto* thumb = object->AddComponent<Slider>();
  slider->SetValue(1);
  // The slider falls by 1.5 a second: ten frames take off 0.5, twenty more would take 1 but stop
  // at 0, and the single frame after the release takes 0.05.
  app->RunFrames(10);  // 1/3 s
  EXPECT_NEAR(slider->value(), 0.5f, 1e-4f);
  EXPECT_FALSE(thumb->held);
  app->RunFrames(20);
  EXPECT_FLOAT_EQ(slider->value(), 0);

  slider->SetValue(0.8f);
  thumb->OnPress(true);
  app->RunFrames(10);
  EXPECT_FLOAT_EQ(slider->value(), 0.8f);
  EXPECT_TRUE(thumb->held);
  thumb->OnPress(false);
  app->RunFrames(1);
  EXPECT_FALSE(thumb->held);
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
}

TEST_F(CarControllerTest, SlowMotionRunsTheGameAtAQuarterSpeed) {
  auto* toggler =
      SceneManager::GetActiveScene().CreateGameObject("Slowmo")->AddComponent<SlowmoToggler>();
  toggler->Slowmo(true);
  // deltaTime is the scaled time: a frame of 0.04 s at a quarter speed counts as 0.01 s.
  app->RunFrame(0.04f);
  EXPECT_FLOAT_EQ(Time::deltaTime, 0.01f);
  toggler->Slowmo(false);
  app->RunFrame(0.04f);
  EXPECT_FLOAT_EQ(Time::deltaTime, 0.04f);
}

TEST_F(CarControllerTest, ResetReloadsTheSceneOnPressAndOnRelease) {
  auto* reset = SceneManager::GetActiveScene().CreateGameObject("Reset")->AddComponent<Reset>();
  // The reload is only asked for here. No frame runs afterwards, so it is still pending when the
  // test ends.
  reset->OnPress(false);
  EXPECT_TRUE(SceneManager::loadPending());
}

}  // namespace
}  // namespace fp
