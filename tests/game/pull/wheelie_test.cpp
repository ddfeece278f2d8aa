#include "game/pull/wheelie.h"

#include "engine/core/scene.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace fp {
namespace {

constexpr float kFrame = 1.0f / 30;

// A tractor of stand-ins: a drivetrain whose road speed the test sets, two
// driven wheels whose tread speed it sets, a frame 0.6 m up with the wheelie,
// the rear axle 1 m behind the frame's origin, and a tyre material. Nothing
// else in the scene draws random numbers, so with a seed the draws are the
// wheelie's own: per frame the oscillator's step, then, while not down, the
// drop test, and after a drop starts its length.
class WheelieTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  void Start(uint64_t seed = 1) {
    app.reset();  // the old app must be gone before the new one starts
    app = std::make_unique<test::HeadlessApp>(
        [this](Scene& scene) {
          GameObject* v = scene.CreateGameObject("Tractor");
          dt = v->AddComponent<Drivetrain>();
          auto make_wheel = [&] {
            auto* wheel = scene.CreateGameObject("Wheel", &v->transform())->AddComponent<Wheel>();
            wheel->SetEnabled(false);  // a record only
            return wheel;
          };
          whl = make_wheel();
          whl2 = make_wheel();
          GameObject* rear = scene.CreateGameObject("RearAxle", &v->transform());
          rear->transform().SetLocalPosition({0, 0.85f, -1});
          frame = scene.CreateGameObject("Frame", &v->transform());
          frame->transform().SetLocalPosition({0, 0.6f, 0});
          w = frame->AddComponent<Wheelie>();
          w->frame = frame;
          w->wheel_rear = rear;
          w->whl = whl;
          w->whl2 = whl2;
          w->max_angle = 10;
          w->tire_deflation_amount = 0.1f;
          w->tire_mat = scene.CreateGameObject("Tyres")->AddComponent<MaterialValues>();
        },
        seed);
  }
  void Frames(int n) { app->RunFrames(n); }
  // Sets road speed in km/h and both tread speeds.
  void Drive(float kmh, float tread) {
    dt->velo = kmh / 3.6f;
    whl->wheelTireVelo = tread;
    whl2->wheelTireVelo = tread;
  }
  // The frame's nose-up pitch, degrees.
  float Pitch() const {
    const Vector3 f = frame->transform().forward();
    return glm::degrees(std::asin(f.y));
  }

  std::unique_ptr<test::HeadlessApp> app;
  Drivetrain* dt = nullptr;
  Wheel* whl = nullptr;
  Wheel* whl2 = nullptr;
  GameObject* frame = nullptr;
  Wheelie* w = nullptr;
};

TEST_F(WheelieTest, StartUpKeepsTheFrameAndStoresTheTwistTargets) {
  for (bool semi : {false, true}) {
    SetUp();
    w->is_semi = semi;
    Frames(1);
    EXPECT_FLOAT_EQ(w->frame_orig_y, 0.6f);
    EXPECT_NEAR(glm::angle(frame->transform().rotation()), 0, 1e-3);
    // Roll about the forward axis, positive lifting +x.
    const float right = glm::degrees(glm::roll(w->rotate_right));
    const float left = glm::degrees(glm::roll(w->rotate_left));
    EXPECT_NEAR(std::abs(right), 0.05f, 1e-3);
    EXPECT_NEAR(std::abs(left), semi ? 0.1f : 0.05f, 1e-3) << "semi " << semi;
    EXPECT_LT(right * left, 0) << "the targets lie either way";
  }
}

// Seed 1: no drop starts in the frame of each case.
TEST_F(WheelieTest, LiftNeedsSpinningTyresAndMoreThan5KmH) {
  struct Case {
    const char* what;
    bool mini;
    float kmh, tread;
    float lift;  // degrees after one frame
  };
  // First step from rest: (1 - 0.1 / 10) x 10 x 1/30, a quarter more for a mini.
  const float step = 0.99f * 10 * kFrame;
  const Case cases[] = {
      {"4 km/h never lifts", false, 4, 30, 0},      {"tractor, tread 5.9", false, 10, 5.9f, 0},
      {"tractor, tread 6", false, 10, 6, step},     {"mini, tread 4.9", true, 10, 4.9f, 0},
      {"mini, tread 5", true, 10, 5, step * 1.25f},
  };
  for (const Case& k : cases) {
    SetUp();
    w->do_wheelie = true;
    w->is_mini = k.mini;
    Frames(1);
    Drive(k.kmh, k.tread);
    Frames(1);
    ASSERT_FALSE(w->down) << k.what;
    EXPECT_NEAR(w->rotation_amount, k.lift, 1e-5) << k.what;
    EXPECT_NEAR(Pitch(), k.lift, 1e-3) << k.what << ": the nose goes up by the lift";
  }
}

// The lift, its random drops and the settling afterwards keep the frame's
// pitch equal to rotation_amount, so the frame comes back to rest exactly.
TEST_F(WheelieTest, RandomDropsLastOneToThreeSecondsAndTheFrameReturnsToRest) {
  w->do_wheelie = true;
  Frames(1);
  Drive(20, 10);
  int drops = 0;
  float peak = 0;
  for (int i = 0; i < 1500; ++i) {
    const bool was_down = w->down;
    const float before = w->rotation_amount;
    Frames(1);
    peak = std::max(peak, w->rotation_amount);
    EXPECT_NEAR(Pitch(), w->rotation_amount, 1e-2) << "frame " << i;
    EXPECT_LE(w->rotation_amount, 10);
    EXPECT_GE(w->rotation_amount, 0);
    if (w->down && !was_down) {
      ++drops;
      // timer was drawn from [1, 3] and has run for one frame already.
      EXPECT_GE(w->timer + kFrame, 1 - 1e-4);
      EXPECT_LE(w->timer + kFrame, 3 + 1e-4);
    }
    if (was_down && before > 0) {
      EXPECT_LT(w->rotation_amount, before) << "dropping";
    }
  }
  EXPECT_GE(drops, 5) << "seed 1 draws about one drop in 100 frames";
  EXPECT_GT(peak, 5);

  Drive(3, 0);  // slowing: the front end settles
  Frames(300);
  EXPECT_EQ(w->rotation_amount, 0);
  EXPECT_NEAR(Pitch(), 0, 1e-3);
}

TEST_F(WheelieTest, ForcedDownStaysDownWhateverTheTyresDo) {
  w->do_wheelie = true;
  Frames(1);
  Drive(20, 10);
  w->rotation_amount = 5;
  frame->transform().RotateAround(frame->transform().position(), {-1, 0, 0}, 5);
  w->force_down = true;
  Frames(1);
  // Drop step: 1/30 x (5.1 / 10 x 60).
  EXPECT_NEAR(w->rotation_amount, 5 - kFrame * 5.1f / 10 * 60, 1e-4);
  Frames(120);
  EXPECT_EQ(w->rotation_amount, 0);
  EXPECT_NEAR(Pitch(), 0, 1e-3);
}

TEST_F(WheelieTest, SemiHoldsItsLiftFromTreadSpeed11) {
  struct Case {
    bool semi;
    float tread;
    bool settles;
  };
  for (const Case& k : {Case{true, 12, false}, Case{true, 10.9f, true}, Case{false, 12, true}}) {
    SetUp();
    w->do_wheelie = true;
    w->is_semi = k.semi;
    Frames(1);
    Drive(3, k.tread);  // too slow to lift
    w->rotation_amount = 5;
    Frames(5);
    EXPECT_EQ(w->rotation_amount < 5, k.settles) << "semi " << k.semi << ", tread " << k.tread;
  }
}

TEST_F(WheelieTest, TyresDeflateWithTheBounceAndTheTreadSpeed) {
  w->do_wheelie = true;
  Frames(1);
  Drive(30, 15);
  whl2->wheelTireVelo = 7.5f;
  Frames(60);
  const float bounce = w->random_bounce();
  ASSERT_GT(bounce, 0) << "seed 1: the oscillator has moved off 0 by now";
  ASSERT_LE(bounce, 1);
  // Both tyres take the first wheel's share; the shader values follow the second.
  EXPECT_FLOAT_EQ(whl->wheel_offset_amount, 0.1f * bounce);
  EXPECT_FLOAT_EQ(whl2->wheel_offset_amount, 0.1f * bounce);
  EXPECT_FLOAT_EQ(w->tire_mat->GetFloat("_Lights"), 0.2f * bounce / 2);
  EXPECT_FLOAT_EQ(w->tire_mat->GetFloat("_BumpPower"), 0.01f + 0.99f * bounce / 2);
}

TEST_F(WheelieTest, WithoutLiftTheBounceStandsStillAndTheTyresStayRound) {
  Frames(1);
  Drive(30, 15);
  Frames(60);
  EXPECT_EQ(w->random_bounce(), 0);
  EXPECT_EQ(whl->wheel_offset_amount, 0);
  EXPECT_FLOAT_EQ(w->tire_mat->GetFloat("_BumpPower"), 0.01f);
}

TEST_F(WheelieTest, TruckFrameRidesUpWhileRolling) {
  w->do_truck_bounce = true;
  w->truck_bounce_amt = 1;
  Frames(1);
  Drive(3.6f, 0);  // 1 m/s is not rolling yet
  Frames(10);
  EXPECT_FLOAT_EQ(frame->transform().localPosition().y, 0.6f);
  // With tread speed 0 the wave is flat: 0.6 + 1 x (0 + 1) / 50 + 0.05, a quarter
  // of the gap a frame.
  Drive(10, 0);
  Frames(1);
  EXPECT_NEAR(frame->transform().localPosition().y, 0.6f + 0.07f * 0.25f, 1e-5);
  Frames(60);
  EXPECT_NEAR(frame->transform().localPosition().y, 0.67f, 1e-4);
}

// Nothing but the component: its own object is the frame, and with no drivetrain
// or wheels the tyres count as still.
TEST(WheelieBare, WithoutPartsItStandsStill) {
  Wheelie* w = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    w = scene.CreateGameObject("Loose")->AddComponent<Wheelie>();
    w->do_wheelie = true;
    w->do_truck_bounce = true;
    w->is_semi = true;
    w->test_crazy = true;
  });
  app.RunFrames(5);
  EXPECT_EQ(w->frame.get(), &w->gameObject());
  EXPECT_EQ(w->rotation_amount, 0);
  EXPECT_EQ(w->random_bounce(), 0);
}

}  // namespace
}  // namespace fp
