// Pulls played with the keyboard only, as a player at a desktop plays them: scripted key
// presses at human timings, no axis values. Also the pause card and a pull that cannot move.
#include "content/scenes.h"
#include "content/track_scene.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/key_focus.h"
#include "engine/ui/widgets.h"
#include "game/presentation/pull_cluster.h"
#include "game/pull/controller.h"
#include "game/pull/pause_menu.h"
#include "game/pull/pull_coach.h"
#include "game/pull/sled_controller.h"
#include "game/vehicle/drivetrain.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace fp {
namespace {

constexpr float kFrame = 1.0f / 30;

// The technique with the default keys: up through the gears to the one the vehicle pulls in
// (`shifts` presses of E), full throttle, the pedal raised a touch so heat climbs, then, once
// boost is past its quarter mark, raised all the way.
InputScript KeyboardTechnique(double t, double wait_for_boost, int shifts) {
  InputScript script;
  for (int i = 0; i < shifts; ++i) {
    // Quick taps: a shift takes half a second, and a tap during it waits for it to end.
    script.Key(t + 0.3 + 0.2 * i, KeyCode::e, true);
    script.Key(t + 0.4 + 0.2 * i, KeyCode::e, false);
  }
  // The throttle waits for the gearbox: neutral to first is at once, every shift after it
  // takes half a second.
  constexpr double kShiftTime = 0.5;
  t += 0.2 * std::max(shifts - 1, 0) + kShiftTime * std::max(shifts - 2, 0);
  return script.Key(t + 1.0, KeyCode::w, true)
      .Key(t + 1.4, KeyCode::c, true)
      .Key(t + 1.6, KeyCode::c, false)
      .Key(t + 1.6 + wait_for_boost, KeyCode::c, true)
      .Key(t + 1.6 + wait_for_boost + 2.5, KeyCode::c, false);
}

struct KeyPull {
  float feet = 0;
  std::string message;
  float peak_psi = 0;
};

class TrackKeys : public ::testing::Test {
 protected:
  void Start(const std::string& vehicle, int camera = 1) {
    RegisterContent();
    SetDirectPull(DirectPull{vehicle, "County", false, false, camera});
    app = std::make_unique<test::HeadlessApp>(BuildTrackScene, 20261231);
    app->RunFrames(3);
    c = FindController();
    ASSERT_NE(c, nullptr);
  }
  void TearDown() override {
    SetDirectPull(std::nullopt);
    app.reset();
    Input::Reset();
    Time::timeScale = 1;
  }
  KeyPull Drive(const InputScript& script, int max_frames = 30 * 90) {
    Input::SetScript(script);
    KeyPull out;
    for (int i = 0; i < max_frames && c->results_produced == 0; ++i) {
      app->RunFrame(kFrame);
      if (c->dt) out.peak_psi = std::max(out.peak_psi, c->dt->turbo_psi);
    }
    out.feet = c->pull_distance;
    if (c->message_label && c->message_label->gameObject().activeSelf())
      out.message = c->message_label->text;
    return out;
  }

  // Presses of the shift-up key from neutral to the gear the vehicle pulls in.
  int PullingShifts() const { return c->dt->PullingGear(true) - c->dt->neutral; }

  std::unique_ptr<test::HeadlessApp> app;
  Controller* c = nullptr;
};

TEST_F(TrackKeys, TheKeyboardAloneBuildsBoostAndPassesTheFullPullLine) {
  Start("IH1066");
  const KeyPull pull = Drive(KeyboardTechnique(Time::unscaledTimeAsDouble, 5.0, PullingShifts()));
  RecordProperty("feet", std::to_string(pull.feet));
  EXPECT_GT(pull.peak_psi, 0.25f * c->dt->max_psi) << "boost got past its quarter mark";
  EXPECT_GT(pull.feet, 300) << "a full pull; ended with \"" << pull.message << "\"";
  app->RunFrames(2);
  auto* coach = c->gameObject().GetComponent<PullCoach>();
  ASSERT_TRUE(coach && coach->results_advice);
  EXPECT_NE(coach->results_advice->text.find("A full pull!"), std::string::npos)
      << coach->results_advice->text;
}

// The distances the keyboard technique reaches on three vehicles, for the balance notes:
//   fullpull_tests --gtest_also_run_disabled_tests --gtest_filter=*KeyboardDistances*
TEST_F(TrackKeys, DISABLED_KeyboardDistances) {
  for (const char* vehicle : {"IH1066", "garden_red", "DodgeRam"}) {
    for (double wait : {3.0, 4.0, 5.0, 6.0, 7.0}) {
      Start(vehicle);
      const KeyPull pull =
          Drive(KeyboardTechnique(Time::unscaledTimeAsDouble, wait, PullingShifts()));
      std::printf("%-10s wait %.1f s: %6.1f ft, peak %4.1f psi, \"%s\"\n", vehicle, wait, pull.feet,
                  pull.peak_psi, pull.message.c_str());
      SetDirectPull(std::nullopt);
      app.reset();
      Input::Reset();
    }
  }
}

TEST_F(TrackKeys, EscapeStopsTheGameUntilResumeAndTheCardsButtonsLeadOn) {
  Start("IH1066");
  Input::SetScript(InputScript()
                       .Key(Time::unscaledTimeAsDouble + 0.1, KeyCode::w, true)
                       .Key(Time::unscaledTimeAsDouble + 0.5, KeyCode::escape, true)
                       .Key(Time::unscaledTimeAsDouble + 0.6, KeyCode::escape, false));
  app->RunFrames(20);
  GameObject* card = GameObject::Find("PauseCard");
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->activeInHierarchy());
  const float game_time = Time::time;
  const float rpm = c->dt->rpm;
  const Vector3 at = c->vehicle->transform().position();
  app->RunFrames(60);
  EXPECT_FLOAT_EQ(Time::time, game_time) << "game time stands still";
  EXPECT_FLOAT_EQ(c->dt->rpm, rpm) << "the engine waits";
  EXPECT_EQ(c->vehicle->transform().position(), at);

  Input::SetScript(InputScript().Click(Time::unscaledTimeAsDouble + 0.05, "PauseResume"));
  app->RunFrames(5);
  EXPECT_FALSE(card->activeInHierarchy());
  EXPECT_GT(Time::time, game_time) << "the clock runs again";

  // Restart: the same pull from its pre-pull screen, with time running.
  Input::SetScript(InputScript()
                       .Key(Time::unscaledTimeAsDouble + 0.05, KeyCode::escape, true)
                       .Key(Time::unscaledTimeAsDouble + 0.1, KeyCode::escape, false)
                       .Click(Time::unscaledTimeAsDouble + 0.3, "PauseRestart"));
  app->RunFrames(15);
  c = FindController();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Time::timeScale, 1);
  EXPECT_EQ(c->pulling_status, Pull_Statuses::idle);
  EXPECT_TRUE(c->track_conditions_menu->activeSelf()) << "a fresh pull";

  Input::SetScript(InputScript()
                       .Key(Time::unscaledTimeAsDouble + 0.05, KeyCode::escape, true)
                       .Key(Time::unscaledTimeAsDouble + 0.1, KeyCode::escape, false)
                       .Click(Time::unscaledTimeAsDouble + 0.3, "PauseGarage"));
  app->RunFrames(15);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Garage");
  EXPECT_EQ(Time::timeScale, 1);
}

// The pre-pull card with the keys: the focus starts on PULL, Up reaches the ballast slider,
// Right moves it, and Return on PULL starts the pull.
TEST_F(TrackKeys, TheTrackConditionCardWorksWithTheKeyboard) {
  Start("IH1066", 0);
  ASSERT_TRUE(c->track_conditions_menu->activeSelf());
  auto* keys = c->gameObject().GetComponent<UIKeyFocus>();
  ASSERT_NE(keys, nullptr);
  app->RunFrames(1);
  EXPECT_EQ(&keys->focus()->gameObject(), c->pull_button.get());
  const float weight = c->weight->value();
  const double t = Time::unscaledTimeAsDouble;
  // The first key only shows the ring; the second moves it.
  Input::SetScript(InputScript()
                       .Key(t + 0.05, KeyCode::up_arrow, true)
                       .Key(t + 0.1, KeyCode::up_arrow, false)
                       .Key(t + 0.15, KeyCode::up_arrow, true)
                       .Key(t + 0.2, KeyCode::up_arrow, false)
                       .Key(t + 0.25, KeyCode::right_arrow, true)
                       .Key(t + 0.3, KeyCode::right_arrow, false));
  app->RunFrames(10);
  EXPECT_EQ(keys->focus(), c->weight.get());
  EXPECT_NEAR(
      c->weight->value(),
      std::min(weight + 0.05f * (c->weight->maxValue - c->weight->minValue), c->weight->maxValue),
      1e-4f);
  Input::SetScript(InputScript()
                       .Key(Time::unscaledTimeAsDouble + 0.05, KeyCode::down_arrow, true)
                       .Key(Time::unscaledTimeAsDouble + 0.1, KeyCode::down_arrow, false)
                       .Key(Time::unscaledTimeAsDouble + 0.15, KeyCode::return_key, true)
                       .Key(Time::unscaledTimeAsDouble + 0.2, KeyCode::return_key, false));
  app->RunFrames(10);
  EXPECT_TRUE(c->pulling_interface->activeSelf()) << "Return on PULL started the pull";
  EXPECT_FALSE(c->track_conditions_menu->activeSelf());
}

// The cluster fits each vehicle: the tachometer ends just above the engine's top speed, boost
// just above its highest boost, and the gear reads as a letter.
TEST_F(TrackKeys, TheClusterIsScaledToTheVehiclesOwnEngine) {
  for (const char* vehicle : {"IH1066", "DodgeRam"}) {
    Start(vehicle);
    app->RunFrames(2);
    auto* cluster = c->pulling_interface->GetComponent<PullCluster>();
    ASSERT_NE(cluster, nullptr);
    ASSERT_TRUE(cluster->scaled());
    const Drivetrain& dt = *c->dt;
    EXPECT_GE(cluster->rpm_dial->fullScale, dt.maxRPM) << vehicle;
    EXPECT_LE(cluster->rpm_dial->fullScale, dt.maxRPM + 1500) << vehicle;
    EXPECT_GE(cluster->boost_dial->fullScale, dt.max_psi) << vehicle;
    EXPECT_LT(cluster->boost_dial->fullScale, dt.max_psi + 10) << vehicle;
    EXPECT_EQ(cluster->gear_label->text, "N") << vehicle;
    SetDirectPull(std::nullopt);
    app.reset();
  }
}

// A player who has not shifted is told to, coached or not: to the gear the vehicle pulls in
// (a tractor's top gear; first would leave it on its governor at a walking pace), and the line
// stays until that gear is in.
TEST_F(TrackKeys, TheEngineRunningInNeutralOnTheDrivingScreenAsksForThePullingGear) {
  Start("IH1066");
  auto* coach = c->gameObject().GetComponent<PullCoach>();
  ASSERT_NE(coach, nullptr);
  coach->coaching = false;  // not a first pull: only the shift prompt speaks
  ASSERT_TRUE(coach->prompt);
  const int shifts = PullingShifts();
  ASSERT_GT(shifts, 1) << "a tractor with a gearbox";
  Input::SetScript(InputScript().Key(Time::unscaledTimeAsDouble + 0.1, KeyCode::w, true));
  app->RunFrames(30 * 2);
  EXPECT_FALSE(coach->prompt->gameObject().activeInHierarchy()) << "not at once";
  app->RunFrames(30 * 2);
  ASSERT_TRUE(coach->prompt->gameObject().activeInHierarchy());
  const std::string asked =
      "Press E up to gear " + std::to_string(shifts) + ", the gear it pulls in";
  EXPECT_EQ(coach->prompt->text, asked);
  const auto press_e = [&] {
    Input::SetScript(InputScript()
                         .Key(Time::unscaledTimeAsDouble + 0.05, KeyCode::e, true)
                         .Key(Time::unscaledTimeAsDouble + 0.1, KeyCode::e, false));
    app->RunFrames(5);
  };
  press_e();
  EXPECT_EQ(c->dt->gear, c->dt->neutral + 1);
  EXPECT_TRUE(coach->prompt->gameObject().activeInHierarchy()) << "first is not the pulling gear";
  EXPECT_EQ(coach->prompt->text, asked);
  // The rest as quick taps, each while the last shift is still under way.
  InputScript taps;
  for (int i = 1; i < shifts; ++i) {
    taps.Key(Time::unscaledTimeAsDouble + 0.05 + 0.1 * i, KeyCode::e, true);
    taps.Key(Time::unscaledTimeAsDouble + 0.1 + 0.1 * i, KeyCode::e, false);
  }
  Input::SetScript(taps);
  app->RunFrames(30 * shifts);
  EXPECT_EQ(c->dt->gear, c->dt->PullingGear(true)) << "no tap lost";
  EXPECT_FALSE(coach->prompt->gameObject().activeInHierarchy()) << "gone once in that gear";
}

// A pull whose sled will not move: the wheels spin for ten seconds without a foot of
// progress, and the pull ends with its message and goes to the results.
TEST_F(TrackKeys, SpinningInPlaceEndsThePullWithNoForwardProgress) {
  Start("IH1066");
  // A sled far heavier than the tractor can drag.
  c->sled_controller->start_mass = 5e6f;
  c->sled_controller->mass_to_add = 5e6f;
  const double t = Time::unscaledTimeAsDouble;
  Input::SetScript(InputScript()
                       .Key(t + 0.3, KeyCode::e, true)
                       .Key(t + 0.4, KeyCode::e, false)
                       .Key(t + 0.5, KeyCode::w, true)
                       .Key(t + 0.6, KeyCode::c, true));  // all the way up, and held
  bool finished_by_watch = false;
  for (int i = 0; i < 30 * 40 && c->results_produced == 0; ++i) {
    app->RunFrame(kFrame);
    finished_by_watch = finished_by_watch || (c->pulling_status == Pull_Statuses::finished &&
                                              c->message_label->text == "No Forward Progress");
  }
  EXPECT_TRUE(finished_by_watch);
  EXPECT_EQ(c->results_produced, 1) << "the results follow as after any other end";
  EXPECT_TRUE(c->pull_results_menu->activeSelf());
}

}  // namespace
}  // namespace fp
