// A whole pull as a player makes it: the garage starts the run, the track scene
// sets up the pull, the tractor is driven by scripted keys from the pre-pull
// screen to the results, and the preferences store holds what was earned.
#include "content/scenes.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/prefs.h"
#include "engine/ui/widgets.h"
#include "game/career/scene_controller.h"
#include "game/common/format.h"
#include "game/pull/controller.h"

#include "support/pull_script.h"
#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace fp {
namespace {

constexpr float kFrame = 1.0f / 30;

bool RunUntil(test::HeadlessApp& app, const std::function<bool()>& done, int max_frames) {
  for (int i = 0; i < max_frames && !done(); ++i) app.RunFrame(kFrame);
  return done();
}

TEST(FullPull, FromThePrePullScreenToPaidResults) {
  RegisterContent();
  test::HeadlessApp app([](Scene&) {}, 20261223);
  SceneManager::LoadScene("Garage");
  app.RunFrames(2);
  SceneController* sc = FindSceneController();
  ASSERT_NE(sc, nullptr);
  const int money_before = Prefs::GetInt("player_money");
  sc->vehicle_to_pull = "IH1066";
  sc->competition_class = "Super Farm";
  sc->competition_level = "County";
  sc->StartRoutine(sc->SwitchScenePull());

  float last_distance = 0;
  for (int round = 0; round < 2; ++round) {
    app.RunFrames(3);
    ASSERT_EQ(SceneManager::GetActiveScene().name(), "Track2");
    Controller* c = FindController();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->pulling_status, Pull_Statuses::idle);
    Input::SetScript(test::DriveFromNow());
    ASSERT_TRUE(RunUntil(
        app, [&] { return c->results_produced > 0; }, 30 * 90))
        << "the pull ends and its results come within 90 s; state "
        << static_cast<int>(c->pulling_status);
    last_distance = c->pull_distance;
    EXPECT_GT(last_distance, 5) << "the tractor pulled the sled";
    if (!sc->pulloff_round) break;
    // Far enough for a pull-off against opponents who also passed 300 ft.
    Input::SetScript(InputScript().Click(Time::unscaledTimeAsDouble + 0.1, "PulloffButton"));
    app.RunFrames(10);
  }
  ASSERT_FALSE(sc->pulloff_round) << "the contest has ended";
  app.RunFrames(2);

  // The pull has saved the store; read the file as the next start would.
  Prefs::Close();
  ASSERT_TRUE(Prefs::Open(app.dataDir() / "prefs.db"));
  const int feet = Prefs::GetInt("feet_pulled");
  RecordProperty("feet_pulled", feet);
  EXPECT_GT(feet, 5);
  EXPECT_EQ(Prefs::GetString(sc->Sum("feet_pulled", true)), sc->Sum(std::to_string(feet), true));
  const int points = Prefs::GetInt("Super Farm_points");
  EXPECT_GT(points, 0);
  EXPECT_EQ(Prefs::GetString(sc->Sum("total_points", true)), sc->Sum(std::to_string(points), true));
  EXPECT_GT(Prefs::GetInt("player_money"), money_before);
  EXPECT_TRUE(sc->FPMatch());
  EXPECT_TRUE(sc->TPMatch());
}

}  // namespace
}  // namespace fp

namespace fp {
namespace {

// FNV-1a over the bytes of the values, so a change in any bit shows.
uint64_t HashFloats(std::initializer_list<float> values) {
  uint64_t h = 1469598103934665603ull;
  for (float v : values) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// The same seed and the same script give the same pull to the last bit. When
// the physics is changed on purpose, run this test, check the pull still
// behaves, and store the new value it prints.
TEST(Determinism, AScriptedPullEndsInTheStoredState) {
  RegisterContent();
  test::HeadlessApp app([](Scene&) {}, 7);
  SceneManager::LoadScene("Garage");
  app.RunFrames(2);
  SceneController* sc = FindSceneController();
  ASSERT_NE(sc, nullptr);
  sc->vehicle_to_pull = "IH1066";
  sc->competition_class = "Super Farm";
  sc->competition_level = "County";
  sc->StartRoutine(sc->SwitchScenePull());
  app.RunFrames(3);
  Controller* c = FindController();
  ASSERT_NE(c, nullptr);
  Input::SetScript(test::DriveFromNow());
  app.RunFrames(30 * 12);
  const Vector3 p = c->vehicle->transform().position();
  const Quaternion q = c->vehicle->transform().rotation();
  const uint64_t hash =
      HashFloats({p.x, p.y, p.z, q.w, q.x, q.y, q.z, c->SledZ(), c->pull_distance});
  constexpr uint64_t kStored = 6756613067182764665ull;
  EXPECT_EQ(hash, kStored) << "state hash " << hash << " (z " << p.z << " m, sled " << c->SledZ()
                           << " m)";
}

}  // namespace
}  // namespace fp
