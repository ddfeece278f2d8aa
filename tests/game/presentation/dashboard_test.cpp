/*
 * Drives the dashboard and pull-gauge components through a headless app and checks the angles,
 * texts and rectangles they leave behind. The simple cases call free functions such as GaugeTarget
 * and GearText directly. The scene cases build a small object tree, write readings such as rpm and
 * speed straight into a drivetrain, run frames, then read the results from the needles, the text
 * meshes and the dashboard's public fields. Order matters there: inputs are written before
 * RunFrames, and expectations hold for the last frame run. Screen size, registered resources and
 * recorded GUI calls are shared static state, so tests that depend on the first two set them up
 * themselves.
 */
#include "game/presentation/dashboard.h"

#include "content/game_layers.h"
#include "content/pull_screens.h"
#include "content/vehicle_builder.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"
#include "game/career/scene_controller.h"
#include "game/pull/controller.h"
#include "game/vehicle/axis_car_controller.h"
#include "game/vehicle/drivetrain.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

// The needle's turn about its local z axis, degrees in (-180, 180].
float ZAngle(const GameObject& needle) {
  // A needle turned to -135 may be read back as 225, which the next step folds to -135 again.
  // Whole turns are lost, so -300 comes out as 60.
  float z = needle.transform().localEulerAngles().z;
  if (z > 180) z -= 360;
  return z;
}

// The dot product of two unit quaternions is the cosine of half the angle between them. Its
// absolute value is taken because q and -q are the same rotation, and it is capped at 1 because
// rounding could push it just over, where acos gives NaN. The result lies between 0 and 180, so
// turns of -270 and +90 count as equal.
float AngleBetween(Quaternion a, Quaternion b) {
  const float d = std::min(1.0f, std::abs(glm::dot(a, b)));
  return glm::degrees(2 * std::acos(d));
}

TEST(PullGaugesTest, TargetTurnsMinus270DegreesAtFullScale) {
  // 30 psi on the 60 psi gauge: half of -270.
  EXPECT_LT(AngleBetween(GaugeTarget(30, kBoostGaugeFull), EulerToQuaternion({0, 0, -135})), 0.1f);
  EXPECT_LT(AngleBetween(GaugeTarget(9000, kRpmGaugeFull), EulerToQuaternion({0, 0, -270})), 0.1f);
  // A zero reading means no turn at all, which is the identity quaternion; its w part comes first
  // in this constructor.
  EXPECT_LT(AngleBetween(GaugeTarget(0, kTempGaugeFull), Quaternion(1, 0, 0, 0)), 0.1f);
}

// EaseNeedle returns the new rotation and takes no frame time, so the share of the gap it closes
// is per call. Each step is therefore measured against the gap left by the step before, not
// against the full 135 degrees.
TEST(PullGaugesTest, ANeedleClosesAboutAQuarterOfTheGapEachFrame) {
  Quaternion needle(1, 0, 0, 0);
  const Quaternion target = GaugeTarget(30, kBoostGaugeFull);  // -135 degrees
  float gap = AngleBetween(needle, target);
  for (int frame = 0; frame < 6; ++frame) {
    needle = EaseNeedle(needle, 30, kBoostGaugeFull);
    const float next = AngleBetween(needle, target);
    // A normalised blend of rotations closes a little less than a quarter of a
    // wide gap, and a quarter of a narrow one.
    EXPECT_GT(gap - next, 0.2f * gap);
    // Together the two bounds let the first step, from a gap of 135 degrees, cover between 27 and
    // 35.1 degrees.
    EXPECT_LT(gap - next, 0.26f * gap);
    gap = next;
  }
  // With a quarter of the gap closed per call, 66 calls in all leave far less than the hundredth
  // of a degree allowed below.
  for (int frame = 0; frame < 60; ++frame) needle = EaseNeedle(needle, 30, kBoostGaugeFull);
  EXPECT_LT(AngleBetween(needle, target), 0.01f);
}

// The pull screen's needles on the controller's object, driven by a stand-in drivetrain.
struct GaugeScene {
  // These pointers are borrowed from the scene that app owns and are valid only while app lives.
  // They are filled by the lambda in the constructor, so a test can write readings before its
  // first frame.
  Drivetrain* dt = nullptr;
  Controller* pull = nullptr;
  GameObject *rpm = nullptr, *mph = nullptr, *temp = nullptr, *boost = nullptr;
  std::unique_ptr<test::HeadlessApp> app;

  GaugeScene() {
    app = std::make_unique<test::HeadlessApp>([&](Scene& scene) {
      GameObject* vehicle = scene.CreateGameObject("Tractor");
      dt = vehicle->AddComponent<Drivetrain>();
      // The drivetrain is switched off so that it does not simulate over the readings a test
      // writes into it.
      dt->SetEnabled(false);
      GameObject* object = scene.CreateGameObject("Controller");
      object->SetTag("Controller");
      pull = object->AddComponent<Controller>();
      // The controller is off as well: it serves here as the holder of the needle and drivetrain
      // references.
      pull->SetEnabled(false);
      pull->dt = dt;
      rpm = scene.CreateGameObject("RpmNeedle", &object->transform());
      mph = scene.CreateGameObject("MphNeedle", &object->transform());
      temp = scene.CreateGameObject("TempNeedle", &object->transform());
      boost = scene.CreateGameObject("BoostNeedle", &object->transform());
      pull->rpm_needle = rpm;
      pull->mph_needle = mph;
      pull->temp_needle = temp;
      pull->boost_needle = boost;
      // PullGauges gets no references of its own. It sits on the controller's object, and the
      // needles and drivetrain it works with are the ones set on the controller above.
      object->AddComponent<PullGauges>();
    });
  }
};

TEST(PullGaugesTest, NeedlesSettleOnTheirReadings) {
  GaugeScene s;
  s.dt->rpm = 4500;
  s.dt->velo = -3;  // rolling backwards: the gauge shows the speed
  s.dt->engine_temp = 5;
  s.dt->turbo_psi = 30;
  s.app->RunFrames(1);
  // One frame moves the boost needle about a quarter of the way from 0 to -135, near -34 degrees,
  // which falls between the two limits.
  EXPECT_LT(ZAngle(*s.boost), -25) << "a quarter of the way already";
  EXPECT_GT(ZAngle(*s.boost), -40);
  s.app->RunFrames(80);
  EXPECT_NEAR(ZAngle(*s.rpm), -135, 0.05f);
  // 3 m/s is 6.711 mph, or 0.2237 of the 30 mph scale, so the needle rests near -60.4 degrees. A
  // signed speed would have put it at +60.4.
  EXPECT_NEAR(ZAngle(*s.mph), -270 * 3 * 2.237f / 30, 0.05f);
  EXPECT_NEAR(ZAngle(*s.temp), -135, 0.05f);
  EXPECT_NEAR(ZAngle(*s.boost), -135, 0.05f);
  // Only z turns.
  EXPECT_NEAR(s.rpm->transform().forward().z, 1, 1e-5f);
}

TEST(PullGaugesTest, AReadingAboveFullScaleTurnsTheNeedlePastTheEnd) {
  GaugeScene s;
  // The engine runs up steadily to 10,000 rpm, past the gauge's 9,000.
  for (int frame = 0; frame <= 100; ++frame) {
    // Each frame adds 100 rpm, which is 3 degrees of dial. A needle that closes a quarter of its
    // gap per frame then trails by about 9 degrees at most, so it follows the reading round
    // instead of facing one big jump.
    s.dt->rpm = 100.0f * static_cast<float>(frame);
    s.app->RunFrames(1);
  }
  // The extra frames let the needle make up the lag it still has when the rpm stops rising.
  s.app->RunFrames(60);
  // -300 degrees: 30 past the end of the scale, the same as +60.
  EXPECT_NEAR(ZAngle(*s.rpm), 60, 0.05f);
}

// ---- DashBoard

std::shared_ptr<Texture> Image(int w, int h) {
  // Layout is worked out from an image's width and height, so the tests that use this never fill
  // in pixels.
  return std::make_shared<Texture>(w, h);
}

// A vehicle with a drivetrain, optional driver input and a dashboard child that has both on-board
// needles and both text meshes. As in GaugeScene, the raw pointers belong to the scene inside app.
struct DashScene {
  Drivetrain* dt = nullptr;
  AxisCarController* input = nullptr;
  DashBoard* dash = nullptr;
  GameObject *tacho_needle = nullptr, *speedo_needle = nullptr;
  TextMesh *speed_text = nullptr, *gear_text = nullptr;
  std::unique_ptr<test::HeadlessApp> app;

  // The setup callback runs last while the scene is built, so it can override any value set before
  // it and its changes are in place for the first frame. An empty callback is skipped. Without
  // input, the null input pointer is passed on as carController.
  explicit DashScene(const std::function<void(DashBoard&)>& setup = {}, bool with_input = true) {
    // Screen size is static and may be left over from another test. The expected rectangles are
    // worked out from 1280 by 720, so it is set for each scene.
    Screen::width = 1280;
    Screen::height = 720;
    app = std::make_unique<test::HeadlessApp>([&](Scene& scene) {
      GameObject* vehicle = scene.CreateGameObject("Tractor");
      dt = vehicle->AddComponent<Drivetrain>();
      dt->SetEnabled(false);
      if (with_input) {
        input = vehicle->AddComponent<AxisCarController>();
        input->SetEnabled(false);
      }
      GameObject* object = scene.CreateGameObject("DashBoard", &vehicle->transform());
      dash = object->AddComponent<DashBoard>();
      dash->carController = input;
      tacho_needle = scene.CreateGameObject("TachoNeedle", &object->transform());
      // The tilt about x and y gives a test something to lose if the dashboard overwrote the whole
      // rotation instead of z alone.
      tacho_needle->transform().SetLocalEulerAngles({10, 20, 0});
      speedo_needle = scene.CreateGameObject("SpeedoNeedle", &object->transform());
      dash->tachoMeterNeedleOnBoard = tacho_needle;
      dash->speedoMeterNeedleOnBoard = speedo_needle;
      GameObject* speed = scene.CreateGameObject("Speed", &object->transform());
      speed_text = speed->AddComponent<TextMesh>();
      GameObject* gear = scene.CreateGameObject("Gear", &object->transform());
      gear_text = gear->AddComponent<TextMesh>();
      dash->digitalSpeedoOnBoard = speed;
      dash->digitalGearOnBoard = gear;
      // With gear equal to neutral the gear text is H, which is what tests see unless they change
      // the gear.
      dt->neutral = 1;
      dt->gear = 1;
      if (setup) setup(*dash);
    });
  }
};

TEST(DashBoardTest, GearBoxShowsReverseNeutralAsHAndGearNumbers) {
  struct Case {
    int gear, neutral;
    const char* text;
  };
  // The number shown is gear minus neutral: 5 - 1 gives 4 and 3 - 2 gives 1. A gear equal to
  // neutral is H, and the gears below it here are R, so moving neutral to 2 shifts the numbers.
  const Case cases[] = {{0, 1, "R"}, {1, 1, "H"}, {2, 1, "1"},
                        {5, 1, "4"}, {0, 2, "R"}, {3, 2, "1"}};
  for (const Case& c : cases) EXPECT_EQ(GearText(c.gear, c.neutral), c.text) << c.gear;
}

TEST(DashBoardTest, DigitalSpeedRoundsHalvesToEven) {
  // 2.5 is the telling case, since rounding halves up would give 3. The value 3.5 gives 4 under
  // both rules but rules out cutting off the fraction.
  EXPECT_EQ(DigitalSpeedText(2.5f), "2");
  EXPECT_EQ(DigitalSpeedText(3.5f), "4");
  EXPECT_EQ(DigitalSpeedText(0.4f), "0");
  EXPECT_EQ(DigitalSpeedText(12.6f), "13");
}

TEST(DashBoardTest, NeedleAnglesFollowEngineAndRoadSpeed) {
  DashScene s([](DashBoard& d) {
    // The tachometer angle is the start angle plus rpm times factor over ten: -135 + 3000 * 0.3 /
    // 10 = -45.
    d.RPMFactor = 0.3f;
    d.tachoMeterNeedleAngle = -135;
    d.speedoMeterFactor = 4;
    d.speedoMeterNeedleAngle = -120;
    // The unit affects the digital readout alone. The needle still works in km/h: 10 m/s is 36
    // km/h, and 36 * 4 - 120 = 24 degrees, while the digits show 22.37 mph rounded to 22.
    d.digitalSpeedoUnit = DashBoard::Unit::Mph;
  });
  s.dt->rpm = 3000;
  s.dt->velo = 10;          // m/s
  s.dt->wheelTireVelo = 4;  // not used by the rigid-body speedometer
  s.dt->gear = 3;
  s.app->RunFrames(1);
  EXPECT_NEAR(s.dash->actualtachoMeterNeedleAngle, -135 + 3000 * 0.3f / 10, 1e-3f);
  EXPECT_NEAR(s.dash->speedoMeterVelo, 36, 1e-3f);
  EXPECT_NEAR(s.dash->actualspeedoMeterNeedleAngle, 36 * 4 - 120, 1e-3f);
  EXPECT_NEAR(s.dash->digitalSpeedoVelo, 22.37f, 1e-3f);
  // The on-board instruments: z takes the angle, x and y stay.
  const Vector3 e = s.tacho_needle->transform().localEulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3f);
  EXPECT_NEAR(e.y, 20, 1e-3f);
  EXPECT_NEAR(ZAngle(*s.tacho_needle), -45, 1e-3f);
  EXPECT_NEAR(ZAngle(*s.speedo_needle), 24, 1e-3f);
  EXPECT_EQ(s.speed_text->text, "22");
  EXPECT_EQ(s.gear_text->text, "2");
}

TEST(DashBoardTest, WheelSpeedometerReadsTheTyresAndKmhIsTheDefaultUnit) {
  // The two speeds differ so that the source can be told apart: 5 m/s at the tyres is 18 km/h,
  // whereas the body's 10 m/s would read 36. The sign is dropped before the conversion.
  DashScene s([](DashBoard& d) { d.speedoMeterType = DashBoard::SpeedoMeterType::Wheel; });
  s.dt->velo = 10;
  s.dt->wheelTireVelo = -5;  // spinning backwards
  s.app->RunFrames(1);
  EXPECT_NEAR(s.dash->absVelo, 5, 1e-5f);
  EXPECT_NEAR(s.dash->digitalSpeedoVelo, 18, 1e-4f);
  EXPECT_EQ(s.speed_text->text, "18");
}

TEST(DashBoardTest, BadFactorsAreCorrectedAndStaySo) {
  DashScene s([](DashBoard& d) {
    d.speedoMeterFactor = 0.2f;
    d.RPMFactor = -2;
    d.tachoMeterNeedleAngle = -90;
  });
  s.dt->rpm = 5000;
  // A second frame runs on the values the first one corrected, so a correction that drifted or was
  // undone would show. The speedometer factor is raised to 0.5 and the negative rpm factor becomes
  // 0, which leaves -90 + 5000 * 0 / 10 = -90.
  s.app->RunFrames(2);
  EXPECT_FLOAT_EQ(s.dash->speedoMeterFactor, 0.5f);
  EXPECT_FLOAT_EQ(s.dash->RPMFactor, 0);
  EXPECT_FLOAT_EQ(s.dash->actualtachoMeterNeedleAngle, -90) << "the needle stays at zero";
}

TEST(DashBoardTest, WithTheScreenDashboardOffOnlyTheOnBoardInstrumentsMove) {
  DashScene s([](DashBoard& d) {
    // A meter and a needle image are supplied, so the screen part would have something to draw and
    // only this switch holds it back.
    d.showGUIDashboard = false;
    d.tachoMeter = Image(200, 200);
    d.tachoMeterNeedle = Image(20, 100);
    d.RPMFactor = 0.3f;
  });
  s.dt->rpm = 2000;
  s.app->RunFrames(1);
  EXPECT_FALSE(s.dash->drewScreen);
  EXPECT_EQ(GUI::RecordedThisFrame(), 0);
  // The default start angle is 0, so the needle stands at 2000 * 0.3 / 10 = 60 degrees even though
  // nothing was drawn on screen.
  EXPECT_NEAR(ZAngle(*s.tacho_needle), 60, 1e-3f);
  EXPECT_EQ(s.gear_text->text, "H");
}

TEST(DashBoardTest, MetersDockAndCentreTheirNeedles) {
  DashScene s([](DashBoard& d) {
    d.tachoMeter = Image(200, 180);
    d.tachoMeterPosition = {-220, 10};
    d.tachoMeterDocking = DashBoard::Docking::Right;
    d.tachoMeterDimension = 0.5f;
    d.tachoMeterNeedle = Image(20, 100);
    d.speedoMeter = Image(160, 160);
    d.speedoMeterPosition = {-5, 20};
    d.speedoMeterNeedle = Image(10, 80);
    d.speedoMeterNeedleSize = {30, 60};
  });
  s.app->RunFrames(1);
  EXPECT_TRUE(s.dash->drewScreen);
  // A right-docked tachometer is placed from the speedometer image's width.
  const Rect t = s.dash->tachoMeterRect;
  EXPECT_FLOAT_EQ(t.x, 1280 - 160 - 220);
  // The full image height of 180 goes into the position although the meter is drawn at half size,
  // 90 high. That gives y = 534.
  EXPECT_FLOAT_EQ(t.y, 720 - 180 - 10 + 4);
  EXPECT_FLOAT_EQ(t.width, 100);
  EXPECT_FLOAT_EQ(t.height, 90);
  // A needle of no size takes its image's size (kept), scaled and centred on its meter.
  EXPECT_EQ(s.dash->tachoMeterNeedleSize, Vector2(20, 100));
  const Rect n = s.dash->tachoMeterNeedleRect;
  // The 0.5 scale goes into the rectangle, 20 * 0.5 = 10, while the stored needle size stays
  // unscaled.
  EXPECT_FLOAT_EQ(n.width, 10);
  EXPECT_FLOAT_EQ(n.height, 50);
  EXPECT_FLOAT_EQ(n.x + n.width / 2, t.x + t.width / 2);
  EXPECT_FLOAT_EQ(n.y + n.height / 2, t.y + t.height / 2);
  const Rect sp = s.dash->speedoMeterRect;
  // No docking is set for the speedometer, so this also pins its default, which measures from the
  // right edge: x = 1115.
  EXPECT_FLOAT_EQ(sp.x, 1280 - 160 - 5);
  EXPECT_FLOAT_EQ(sp.y, 720 - 160 - 20 + 4);
  EXPECT_EQ(s.dash->speedoMeterNeedleSize, Vector2(30, 60)) << "a set size is kept";
  EXPECT_FLOAT_EQ(s.dash->speedoMeterNeedleRect.width, 30);
  // The pivot is overwritten for each needle. Finding it at the speedometer's centre, (1195, 624),
  // shows that the speedometer needle comes after the tachometer's.
  EXPECT_EQ(s.dash->pivot, Vector2(sp.x + 80, sp.y + 80)) << "the last needle drawn";
}

TEST(DashBoardTest, RightDockedLightsAreSpacedByTheTcsAndAbsWidths) {
  DashScene s([](DashBoard& d) {
    d.TCS = Image(40, 30);
    d.ABS = Image(20, 30);
    d.ESP = Image(50, 40);
    d.dashboardLightsDocking = DashBoard::Docking::Right;
    d.dashboardLightsPosition = {100, 50};
    d.dashboardLightsDimension = 1.5f;
  });
  s.input->TCSTriggered = true;
  s.input->ABSTriggered = false;
  s.input->ESPTriggered = true;
  s.app->RunFrames(1);
  // Room is kept for three lamps of the TCS width, not for the sum of the real widths: 1280 - 1.5
  // * 3 * 40 = 1100. The docking offset of 100 is then subtracted, which puts the first lamp at
  // 1000.
  const float x = -100 + std::round(1280 - 1.5f * 3 * 40);
  EXPECT_FLOAT_EQ(s.dash->lightRects[0].x, x);
  // Each lamp starts where the scaled one before it ends: ABS at 1000 + 60 and ESP 30 further on.
  // ABS keeps its place in the row although it is not lit.
  EXPECT_FLOAT_EQ(s.dash->lightRects[1].x, x + 60);
  EXPECT_FLOAT_EQ(s.dash->lightRects[2].x, x + 60 + 30);
  // The height here is the scaled one, 40 * 1.5 = 60, unlike the meters, which use the unscaled
  // image height.
  EXPECT_FLOAT_EQ(s.dash->lightRects[2].y, 720 - 60 - 50);
  EXPECT_TRUE(s.dash->lightsShown[0]);
  EXPECT_FALSE(s.dash->lightsShown[1]) << "ABS did not act";
  EXPECT_TRUE(s.dash->lightsShown[2]);
}

TEST(DashBoardTest, WithoutDriverInputNoLampLightsAndTheClutchBarIsFull) {
  DashScene s(
      [](DashBoard& d) {
        d.TCS = Image(40, 30);
        d.clutchMonitor = Image(8, 100);
        d.brakeMonitor = Image(8, 100);
        d.pedalsMonitorPosition = {-30, 20};
      },
      /*with_input=*/false);
  s.app->RunFrames(1);
  EXPECT_FALSE(s.dash->lightsShown[0]);
  EXPECT_FLOAT_EQ(s.dash->brakeRect.height, 0);
  // The clutch bar shows the pedal: 1 - clutch position, a free clutch at rest.
  s.dt->clutch->clutch_position = 0.25f;
  // The second frame is needed because the bars are laid out while a frame runs. A clutch position
  // of 0.25 gives a pedal of 0.75, so the 100 high image is drawn 75 high.
  s.app->RunFrames(1);
  const Rect c = s.dash->clutchRect;
  EXPECT_FLOAT_EQ(c.height, 75);
  EXPECT_FLOAT_EQ(c.y + c.height, 720 - 20) << "the bar grows up from its base line";
  // The clutch bar stands at 1216, which is 24 to the left of where a throttle bar with the same
  // offset would be.
  EXPECT_FLOAT_EQ(c.x, -30 + 1280 - 10 - 24);
}

TEST(DashBoardTest, PedalBarsAndBoxesFollowTheirDocking) {
  DashScene s([](DashBoard& d) {
    d.throttleMonitor = Image(8, 120);
    d.pedalsMonitorPosition = {-40, 30};
    d.gearMonitorDocking = DashBoard::Docking::Right;
    d.gearMonitorPosition = {100, 40};
    d.digitalSpeedoPosition = {60, 10};
  });
  s.input->throttle = 0.5f;
  s.app->RunFrames(1);
  // Pedal bars add their x offset, so it is negative to move in from the right edge: -40 gives
  // 1230. The right-docked gear box subtracts its offset instead, so 100 gives 1155.
  EXPECT_FLOAT_EQ(s.dash->throttleRect.x, -40 + 1280 - 10);
  EXPECT_FLOAT_EQ(s.dash->throttleRect.height, 60);
  EXPECT_FLOAT_EQ(s.dash->throttleRect.y, 720 - 30 - 60);
  EXPECT_FLOAT_EQ(s.dash->gearRect.x, -100 + 1280 - 25);
  EXPECT_FLOAT_EQ(s.dash->gearRect.y, 720 - 40 - 50);
  EXPECT_FLOAT_EQ(s.dash->speedoRect.x, 60);
  EXPECT_FLOAT_EQ(s.dash->speedoRect.width, 50);
  EXPECT_TRUE(GUI::LabelShown("H"));
}

TEST(DashBoardTest, TheScreenDashboardShowsOnlyWithThePullScreen) {
  Controller* pull = nullptr;
  DashBoard* dash = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    GameObject* object = scene.CreateGameObject("Controller");
    object->SetTag("Controller");
    pull = object->AddComponent<Controller>();
    pull->SetEnabled(false);
    pull->pulling_interface = scene.CreateGameObject("PullingInterface");
    pull->pull_results_menu = scene.CreateGameObject("PullResultsMenu");
    // This vehicle has no drivetrain and no driver input, and the controller has no sliders or
    // message label. The dashboard must still draw while pulling, so none of them may be required.
    GameObject* vehicle = scene.CreateGameObject("Tractor");
    GameObject* board = scene.CreateGameObject("DashBoard", &vehicle->transform());
    dash = board->AddComponent<DashBoard>();
    board->AddComponent<PullScreenDashboard>();
  });
  const auto shown = [&](bool interface, bool results) {
    pull->pulling_interface->SetActive(interface);
    pull->pull_results_menu->SetActive(results);
    app.RunFrames(1);
    // The flag tells what PullScreenDashboard decided, and drewScreen tells that the dashboard
    // acted on it in that same frame.
    return dash->showGUIDashboard && dash->drewScreen;
  };
  EXPECT_FALSE(shown(false, false)) << "the pre-pull menu";
  EXPECT_TRUE(shown(true, false)) << "pulling";
  EXPECT_FALSE(shown(true, true)) << "the results";
}

// The touch pedals take the screen's lower edges and the end-of-pull message lies
// across the middle: the screen dashboard steps aside for each of them.
TEST(DashBoardTest, TheScreenDashboardStepsAsideForTheTouchPedalsAndTheEndMessage) {
  Controller* pull = nullptr;
  DashBoard* dash = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    GameObject* object = scene.CreateGameObject("Controller");
    object->SetTag("Controller");
    pull = object->AddComponent<Controller>();
    pull->SetEnabled(false);
    pull->pulling_interface = scene.CreateGameObject("PullingInterface");
    pull->pull_results_menu = scene.CreateGameObject("PullResultsMenu");
    // The pedals and the message sit under the driving screen, so hiding that screen hides them
    // too, whatever their own active flags say.
    Transform& drive = pull->pulling_interface->transform();
    pull->clutch_slider = scene.CreateGameObject("ClutchSlider", &drive)->AddComponent<UISlider>();
    pull->throttle_slider =
        scene.CreateGameObject("ThrottleSlider", &drive)->AddComponent<UISlider>();
    pull->message_label = scene.CreateGameObject("MessageLabel", &drive)->AddComponent<UILabel>();
    GameObject* vehicle = scene.CreateGameObject("Tractor");
    GameObject* board = scene.CreateGameObject("DashBoard", &vehicle->transform());
    dash = board->AddComponent<DashBoard>();
    board->AddComponent<PullScreenDashboard>();
  });
  struct Case {
    const char* what;
    bool clutch, throttle, message;
    bool shown;
  };
  // The throttle slider alone or the message alone is enough to hide the dashboard. Each case sets
  // all three widgets, so nothing carries over from the case before.
  const Case cases[] = {
      {"pulling with keys or a pad", false, false, false, true},
      {"touch pedals", true, true, false, false},
      {"touch throttle only (an automatic clutch)", false, true, false, false},
      {"the end-of-pull message", false, false, true, false},
  };
  pull->pulling_interface->SetActive(true);
  pull->pull_results_menu->SetActive(false);
  for (const Case& c : cases) {
    pull->clutch_slider->gameObject().SetActive(c.clutch);
    pull->throttle_slider->gameObject().SetActive(c.throttle);
    pull->message_label->gameObject().SetActive(c.message);
    app.RunFrames(1);
    // The first check asks the rule directly; the second makes sure the component applies it to
    // the dashboard within the frame.
    EXPECT_EQ(ScreenDashboardFits(*pull), c.shown) << c.what;
    EXPECT_EQ(dash->showGUIDashboard && dash->drewScreen, c.shown) << c.what;
  }
  // Hidden pedals under a hidden driving screen do not bring the dashboard back.
  pull->pulling_interface->SetActive(false);
  pull->clutch_slider->gameObject().SetActive(false);
  pull->throttle_slider->gameObject().SetActive(false);
  pull->message_label->gameObject().SetActive(false);
  app.RunFrames(1);
  EXPECT_FALSE(dash->drewScreen);
}

// The driving screen carries one instrument cluster: the vehicle's own screen dashboard,
// with a second tachometer and speedometer, stays off while it is up.
TEST(DashBoardTest, TheDrivingScreensClusterTakesThePlaceOfTheVehiclesScreenDashboard) {
  // The resource registry is static. It is cleared before the vehicles are registered and again at
  // the end, so neither this test nor a later one sees the other's prefabs.
  Resources::Reset();
  DefineGameLayers();
  RegisterVehicles();
  Controller* pull = nullptr;
  DashBoard* dash = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    GameObject* object = scene.CreateGameObject("Controller");
    object->SetTag("Controller");
    pull = object->AddComponent<Controller>();
    pull->SetEnabled(false);
    BuildPullScreens(*object, *pull);
    GameObject* car = Instantiate(Resources::Load("Tractors/super_farm/IH1066"));
    // A failed ASSERT inside the lambda leaves only the lambda, not the test. The pointers are
    // therefore checked again once the app is built.
    ASSERT_NE(car, nullptr);
    dash = car->GetComponentInChildren<DashBoard>();
  });
  ASSERT_TRUE(pull && dash);
  // BuildPullScreens has filled in the controller's screens. The track menu is closed and the
  // driving screen opened by hand because the disabled controller will not do it.
  pull->track_conditions_menu->SetActive(false);
  pull->pulling_interface->SetActive(true);
  app.RunFrames(2);
  EXPECT_FALSE(dash->showGUIDashboard);
  EXPECT_FALSE(dash->drewScreen);
  Resources::Reset();
}

TEST(DialImagesTest, DialsAreRoundWithMarksOnATransparentCorner) {
  DialLook look;
  look.size = 128;
  const std::shared_ptr<Texture> dial = MakeDialTexture(look);
  ASSERT_EQ(dial->width(), 128);
  EXPECT_EQ(dial->GetPixel(0, 0).a, 0) << "outside the round face";
  EXPECT_GT(dial->GetPixel(64, 64).a, 0.8f);
  // Marks are bright against the dark face: some pixels on the ring at 12 o'clock.
  float brightest = 0;
  // The scan runs down the middle column near the top edge, y counting downwards, and needs just
  // one bright pixel, so the exact place and length of the mark stay free.
  for (int y = 8; y < 30; ++y) brightest = std::max(brightest, dial->GetPixel(64, y).r);
  EXPECT_GT(brightest, 0.8f);
  const std::shared_ptr<Texture> needle = MakeNeedleTexture(64, {1, 0, 0, 1});
  EXPECT_GT(needle->GetPixel(32, 20).a, 0.5f) << "the needle points up";
  EXPECT_EQ(needle->GetPixel(32, 60).a, 0) << "and not down";
}

}  // namespace
}  // namespace fp
