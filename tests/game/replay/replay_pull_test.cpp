// Recordings of real pulls: the game keeps each pull in its store, and a replay of a pull
// shows the sled stopping where the pull's result says.
#include "content/replay_scene.h"
#include "content/scenes.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/prefs.h"
#include "game/career/scene_controller.h"
#include "game/pull/controller.h"
#include "game/replay/replay_store.h"
#include "game/replay/replay_viewer.h"
#include "support/test_app.h"
#include "tools/pull_sim.h"

#include <gtest/gtest.h>

namespace fp {
namespace {

constexpr float kFrame = 1.0f / 30;

TEST(RecordedPull, AReplayOfAPullsimPullStopsWhereThePullDid) {
  PullSimOptions o;
  o.vehicle = "IH1066";
  o.seed = 3;
  const PullSimResult result = RunContest(o);
  ASSERT_TRUE(result.ok()) << result.error;
  ASSERT_FALSE(result.recordings.empty());
  const Replay& recording = result.recordings.front();
  const PullReport& pull = result.pulls.front();
  EXPECT_EQ(recording.vehicle, "IH1066");
  EXPECT_EQ(recording.level, "County");
  EXPECT_EQ(recording.distance_ft, pull.distance_ft);
  ASSERT_TRUE(recording.FindEvent(ReplayEventKind::start));
  ASSERT_TRUE(recording.FindEvent(ReplayEventKind::end));
  EXPECT_FALSE(recording.FindEvent(ReplayEventKind::end)->reason.empty());
  // One frame a physics step from the pull button on, and the results' frame.
  EXPECT_GE(recording.duration(), pull.duration_s);
  EXPECT_NEAR(recording.frames[1].t - recording.frames[0].t, 0.02f, 1e-5f);

  RegisterContent();
  SetPendingReplay(recording);
  test::HeadlessApp app([](Scene&) {}, 7);
  SceneManager::LoadScene("Track2");
  ReplayViewer* viewer = nullptr;
  for (int i = 0; i < 30 * 60 && !(viewer && viewer->clock.reached_end); ++i) {
    app.RunFrame(kFrame);
    viewer = FindReplayViewer();
  }
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(viewer->clock.reached_end);
  EXPECT_NEAR(viewer->SledFeet(), pull.distance_ft, 0.1f);
  Controller* c = FindController();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->enabled()) << "the pull itself is parked";
  EXPECT_TRUE(c->vehicle->GetComponent<Rigidbody>()->isKinematic());
  EXPECT_EQ(c->vehicle->transform().position(), recording.frames.back().position);
  EXPECT_EQ(c->results_produced, 0) << "a replay pays nothing";
}

TEST(RecordedPull, TheGameKeepsEachPullBesideTheCareerSave) {
  RegisterContent();
  test::HeadlessApp app([](Scene&) {}, 20261223);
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
  const double t = Time::unscaledTimeAsDouble;
  Input::SetScript(InputScript()
                       .Click(t + 0.2, "PullButton")
                       .Press(t + 0.5, "ShiftUp", 0.1)
                       .Axis(t + 1.0, "Throttle", 1)
                       .Axis(t + 3.5, "Clutch", 1));
  for (int i = 0; i < 30 * 90 && c->results_produced == 0; ++i) app.RunFrame(kFrame);
  ASSERT_GT(c->results_produced, 0);
  app.RunFrames(1);

  ReplayStore* store = ReplayStore::Current();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->file(), app.dataDir() / "replays.db");
  const std::vector<ReplaySummary> rows = store->List();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].vehicle, "IH1066");
  EXPECT_EQ(rows[0].distance_ft, c->pull_distance);
  const std::optional<Replay> kept = store->Load(rows[0].id);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->frames.back().wheels.size(), kept->frames.front().wheels.size());
  EXPECT_GE(kept->frames.front().wheels.size(), 4u);
  EXPECT_GT(Prefs::GetInt("feet_pulled"), 0) << "the career was paid as ever";
  ReplayStore::ResetCurrent();
}

}  // namespace
}  // namespace fp
