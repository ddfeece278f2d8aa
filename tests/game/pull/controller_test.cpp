/*
 * Steps a pull controller through its states, from idle to starting, pulling and finished, and
 * checks what moves it on and what ends the pull. The fixture builds a fresh scene with a vehicle,
 * a sled and the message objects. Tests then write speed, throttle, clutch and boost, place the
 * sled or vehicle by hand, and run frames so that the controller reacts. Time comes from counting
 * frames of 1/30 s, so frames spent in helpers count towards the limits.
 */
#include "game/pull/controller.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/widgets.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <memory>

namespace fp {
namespace {

constexpr float kFrame = 1.0f / 30;

// A pull controller with a vehicle made of its readable parts only: the test
// sets speed, pedals and boost directly and moves the sled by hand.
class ControllerTest : public ::testing::Test {
 protected:
  // Some tests call this again to get an idle controller in the middle of a test. That replaces
  // the scene and all the pointers below, so settings made earlier are lost and must be repeated.
  void SetUp() override {
    app.reset();  // the old app must be gone before the new one starts
    app = std::make_unique<test::HeadlessApp>([this](Scene& scene) {
      GameObject* object = scene.CreateGameObject("Controller");
      object->SetTag("Controller");
      c = object->AddComponent<Controller>();
      GameObject* v = scene.CreateGameObject("Vehicle");
      v->transform().SetPosition({0, 0.8f, 0});
      dt = v->AddComponent<Drivetrain>();
      input = v->AddComponent<CarController>();
      input->clutchInput = 1;
      vc = v->AddComponent<VehicleController>();
      c->vehicle = v;
      c->sled = scene.CreateGameObject("Sled");
      GameObject* label = scene.CreateGameObject("Message", &object->transform());
      c->message_label = label->AddComponent<UILabel>();
      label->SetActive(false);
      c->boost_message1 = scene.CreateGameObject("Boost1");
      c->boost_message2 = scene.CreateGameObject("Boost2");
      c->boost_message1->SetActive(false);
      c->boost_message2->SetActive(false);
      c->feet_label = scene.CreateGameObject("Feet")->AddComponent<UILabel>();
    });
  }

  void SledAt(float z) { c->sled->transform().SetPosition({0, 0, z}); }
  void Frames(int n) { app->RunFrames(n); }
  // Rolling at `mph` with the sled a little way out, so the start test can pass.
  void Roll(float mph) {
    // 2.237 mph make 1 m/s, so 5 mph is stored as about 2.235.
    dt->velo = mph / 2.237f;
    // The sled is put at 0.6 m, just past the 0.5 m the start test asks for, but one that is
    // already further out is never pulled back.
    SledAt(std::max(c->SledZ(), 0.6f));
  }
  void StartPulling() {
    dt->throttle = 1;
    input->throttleInput = 1;  // held down, or the vehicle's own test ends the pull after 3 s
    Roll(5);
    // One frame is enough: at 5 mph the controller goes from idle through starting to pulling at
    // once. Tests that count time must include this frame.
    Frames(1);
    ASSERT_EQ(c->pulling_status, Pull_Statuses::pulling);
  }
  std::string Message() const {
    // A hidden label counts as no message, even if text is still stored in it.
    return c->message_label->gameObject().activeSelf() ? c->message_label->text : "";
  }

  std::unique_ptr<test::HeadlessApp> app;
  Controller* c = nullptr;
  Drivetrain* dt = nullptr;
  CarController* input = nullptr;
  VehicleController* vc = nullptr;
};

TEST_F(ControllerTest, IdleHoldsTheVehicleOnTheLineForThreeSecondsAndOnTheCentreAlways) {
  Transform& v = c->vehicle->transform();
  v.SetPosition({1.5f, 0.8f, 2});
  Frames(1);
  EXPECT_FLOAT_EQ(v.position().x, 0);
  EXPECT_FLOAT_EQ(v.position().z, 0);
  // Together with the frame before, these make 96 frames or 3.2 s, so the hold on the line has run
  // out when the vehicle is moved again.
  Frames(95);  // past 3 s
  v.SetPosition({1.5f, 0.8f, 2});
  Frames(1);
  EXPECT_FLOAT_EQ(v.position().x, 0);
  EXPECT_FLOAT_EQ(v.position().z, 2) << "after 3 s only the centre line is held";
  EXPECT_EQ(c->pulling_status, Pull_Statuses::idle);
}

TEST_F(ControllerTest, StartTestNeedsTractionMovementAndAMovedSled) {
  struct Case {
    const char* what;
    bool turbo;
    float throttle, clutch, sled_z, mph;
    bool starts;
  };
  // The passing cases roll at 1 mph, below the 3 mph that would carry them straight on to pulling,
  // so the starting state can be seen.
  const Case cases[] = {
      {"throttle above 0.3", false, 0.31f, 1, 0.6f, 1, true},
      {"throttle of 0.3 is not enough", false, 0.3f, 1, 0.6f, 1, false},
      {"no turbo: the clutch alone does nothing", false, 0, 0.5f, 0.6f, 1, false},
      {"turbo with the pedal below 0.7", true, 0, 0.69f, 0.6f, 1, true},
      {"turbo, pedal 0.9, sled short of 2 m", true, 0, 0.9f, 1.9f, 1, false},
      {"turbo, pedal 0.9, sled past 2 m", true, 0, 0.9f, 2.1f, 1, true},
      {"barely moving", false, 1, 1, 0.6f, 0.19f, false},
      {"sled not yet past 0.5 m", false, 1, 1, 0.5f, 1, false},
  };
  for (const Case& k : cases) {
    SetUp();
    dt->has_turbo = k.turbo;
    dt->throttle = k.throttle;
    input->clutchInput = k.clutch;
    // Speed and sled are set directly here because Roll would move the sled to at least 0.6 m and
    // spoil the 0.5 m case.
    dt->velo = k.mph / 2.237f;
    SledAt(k.sled_z);
    Frames(1);
    EXPECT_EQ(c->pulling_status == Pull_Statuses::starting, k.starts) << k.what;
  }
}

TEST_F(ControllerTest, StartingBecomesPullingAbove3MphInTheSameFrame) {
  dt->throttle = 1;
  Roll(1);
  Frames(1);
  EXPECT_EQ(c->pulling_status, Pull_Statuses::starting);
  Roll(3.1f);
  Frames(1);
  EXPECT_EQ(c->pulling_status, Pull_Statuses::pulling);
}

TEST_F(ControllerTest, TurboStalledAtTheStartIsAKilledEngineWithResultsTwoSecondsLater) {
  dt->has_turbo = true;
  // The throttle is still 0, so it is the turbo rule, with the pedal below 0.7, that lets this
  // pull start.
  input->clutchInput = 0.69f;
  Roll(1);
  Frames(1);
  ASSERT_EQ(c->pulling_status, Pull_Statuses::starting);
  input->clutchInput = 0.6f;
  dt->throttle = 0.4f;
  Frames(1);
  EXPECT_EQ(c->pulling_status, Pull_Statuses::finished);
  EXPECT_EQ(Message(), "You Killed The Engine!\nNot Enough Throttle!");
  Frames(58);  // 59 frames of 1/30 s: just under 2 s
  EXPECT_EQ(c->results_produced, 0);
  // The count reaches 62 frames, about 2.07 s after the engine died.
  Frames(3);
  EXPECT_EQ(c->results_produced, 1);
  Frames(300);
  EXPECT_EQ(c->results_produced, 1) << "the results come once per pull";
}

TEST_F(ControllerTest, ShortStopsAddUpUntilTheThirdEndsThePull) {
  StartPulling();
  for (int stop = 1; stop <= 3; ++stop) {
    dt->velo = 0.2f;
    // Two stops add up to 0.8 s and do not end the pull; the third brings 1.2 s. The second of
    // rolling in between must not clear the sum, or the pull would go on.
    Frames(12);  // 0.4 s
    if (stop < 3) {
      EXPECT_NE(c->pulling_status, Pull_Statuses::finished) << "after stop " << stop;
      dt->velo = 2;
      Frames(30);
    }
  }
  EXPECT_EQ(c->pulling_status, Pull_Statuses::finished);
  EXPECT_EQ(Message(), "") << "the stop test shows no message";
}

TEST_F(ControllerTest, NoBoostEndsAManualClutchPullAfterFiveSlowSeconds) {
  dt->has_turbo = true;
  dt->turbo_psi = 4;
  StartPulling();
  EXPECT_TRUE(c->boost_message1->activeSelf());
  dt->velo = 2;  // slow, but not stopped
  // With the frame in StartPulling this makes 149 frames, at most 4.97 s of low boost. The four
  // after it pass 5 s.
  Frames(148);
  EXPECT_EQ(c->pulling_status, Pull_Statuses::pulling);
  Frames(4);
  EXPECT_EQ(c->pulling_status, Pull_Statuses::finished);
  EXPECT_EQ(Message(), "No Boost Built\n\nSlowly Raise Clutch Pedal to Build Boost!");
}

TEST_F(ControllerTest, BoostMessagesFollowBoostAndAutoClutchIgnoresThem) {
  dt->has_turbo = true;
  dt->turbo_psi = 4;
  StartPulling();
  EXPECT_TRUE(c->boost_message2->activeSelf());
  dt->turbo_psi = 12;
  Frames(1);
  EXPECT_FALSE(c->boost_message2->activeSelf());

  // The automatic clutch is set after the rebuild because vc now points to a new component.
  SetUp();
  vc->auto_clutch = true;
  dt->has_turbo = true;
  dt->turbo_psi = 0;
  StartPulling();
  dt->velo = 2;
  // 400 frames are over 13 s, well past the 5 s at which a manual clutch pull would have ended.
  Frames(400);
  EXPECT_EQ(c->pulling_status, Pull_Statuses::pulling);
  EXPECT_FALSE(c->boost_message1->activeSelf());
}

TEST_F(ControllerTest, ArmedExplosionFiresWithinAMetreOfItsDistanceOnce) {
  // The capture must exist before the explosion, or its log line would be missed.
  LogCapture log;
  c->cause_explosion = true;
  c->break_distance = 30;
  dt->throttle = 1;
  Roll(1);
  Frames(1);
  ASSERT_EQ(c->pulling_status, Pull_Statuses::starting);
  // 28.9 is 1.1 m short of the distance and too far; 29.2 is 0.8 m short and fires. Firing also
  // clears cause_explosion, so it cannot go off twice.
  c->vehicle->transform().SetPosition({0, 0.8f, 28.9f});
  Frames(1);
  EXPECT_FALSE(c->explosion);
  c->vehicle->transform().SetPosition({0, 0.8f, 29.2f});
  Frames(1);
  EXPECT_TRUE(c->explosion) << "fires while starting too";
  EXPECT_TRUE(vc->explosion);
  EXPECT_EQ(Message(), "ENGINE EXPLOSION");
  EXPECT_TRUE(log.Contains("Explosion"));
  EXPECT_FALSE(c->cause_explosion);
}

TEST_F(ControllerTest, FeetLabelRefreshesTenTimesASecond) {
  SledAt(100 / 3.2808f);
  // Four frames, 0.13 s, cover one refresh. The fifth comes too soon for another, and by the
  // eighth, at 0.27 s, the new distance shows: 50 * 3.2808 = 164.0.
  Frames(4);
  EXPECT_EQ(c->feet_label->text, "100.0 FT");
  SledAt(50);
  Frames(1);
  EXPECT_EQ(c->feet_label->text, "100.0 FT") << "not yet 0.1 s since the last refresh";
  Frames(3);
  EXPECT_EQ(c->feet_label->text, "164.0 FT");
}

}  // namespace
}  // namespace fp
