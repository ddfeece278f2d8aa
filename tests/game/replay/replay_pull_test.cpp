// Recordings of real pulls: the game keeps each pull in its store, and a replay of a pull
// shows the sled stopping where the pull's result says.
#include "content/replay_scene.h"
#include "content/scenes.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/prefs.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/widgets.h"
#include "game/career/scene_controller.h"
#include "game/common/format.h"
#include "game/pull/controller.h"
#include "game/replay/ghost.h"
#include "game/replay/replay_playback.h"
#include "game/replay/replay_store.h"
#include "game/replay/replay_viewer.h"
#include "tools/pull_sim.h"

#include "support/pull_script.h"
#include "support/test_app.h"
#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace fp {
namespace {

// Thirty frames a second, so a loop bound written 30 * n stands for n seconds of play.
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
  // Both events are asserted before the reason is read through the returned pointer, which is null
  // for a kind the recording lacks.
  ASSERT_TRUE(recording.FindEvent(ReplayEventKind::start));
  ASSERT_TRUE(recording.FindEvent(ReplayEventKind::end));
  EXPECT_FALSE(recording.FindEvent(ReplayEventKind::end)->reason.empty());
  // One frame a physics step from the pull button on, and the results' frame.
  EXPECT_GE(recording.duration(), pull.duration_s);
  EXPECT_NEAR(recording.frames[1].t - recording.frames[0].t, 0.02f, 1e-5f);

  RegisterContent();
  // The recording is handed over before the track loads, so that the scene comes up as a replay of
  // it and not as a pull to be driven.
  SetPendingReplay(recording);
  test::HeadlessApp app([](Scene&) {}, 7);
  SceneManager::LoadScene("Track2");
  ReplayViewer* viewer = nullptr;
  // Up to 1800 frames, 60 s. The viewer exists only once the scene has loaded, so it is looked up
  // again after each frame, and the null test comes first in the condition for the frames before
  // that.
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
  // Forces do not move a kinematic body, so nothing pushes the vehicle off the recorded pose and
  // the next line can compare the position without a tolerance.
  EXPECT_TRUE(c->vehicle->GetComponent<Rigidbody>()->isKinematic());
  EXPECT_EQ(c->vehicle->transform().position(), recording.frames.back().position);
  EXPECT_EQ(c->results_produced, 0) << "a replay pays nothing";
}

// The garage's way to the track, for the vehicle and level of a recording.
Controller* StartPull(test::HeadlessApp& app, const std::string& vehicle) {
  SceneManager::LoadScene("Garage");
  // The garage needs frames to load before its SceneController can be found. A null result goes
  // back to the caller, which asserts on it.
  app.RunFrames(2);
  SceneController* sc = FindSceneController();
  if (!sc) return nullptr;
  // These choices must stand before the routine that makes the switch starts. The level is County,
  // the level of the best_ recording, so a stored best counts for this pull.
  sc->vehicle_to_pull = vehicle;
  sc->competition_class = "Super Farm";
  sc->competition_level = "County";
  sc->StartRoutine(sc->SwitchScenePull());
  app.RunFrames(3);
  return FindController();
}

// The viewer of the track scene once it has taken the scene over, or nullptr after a second.
ReplayViewer* WaitForViewer(test::HeadlessApp& app) {
  for (int i = 0; i < 30; ++i) {
    app.RunFrame(kFrame);
    if (ReplayViewer* viewer = FindReplayViewer(); viewer && viewer->ready()) return viewer;
  }
  return nullptr;
}

// Runs one simulated contest for the whole suite and shares its recording through best_. A test
// that needs other values changes a copy, so the next one finds the recording as it was. The
// current store is dropped after each test, so the next app does not go on with it.
class GhostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PullSimOptions o;
    o.vehicle = "IH1066";
    o.seed = 3;
    PullSimResult result = RunContest(o);
    ASSERT_TRUE(result.ok()) << result.error;
    best_ = new Replay(result.recordings.front());
  }
  static void TearDownTestSuite() { delete best_; }
  void TearDown() override { ReplayStore::ResetCurrent(); }
  static Replay* best_;
};
Replay* GhostTest::best_ = nullptr;

TEST_F(GhostTest, TheBestPullDrivesBesideThePlayerWithoutCollidingOrShadow) {
  RegisterContent();
  test::HeadlessApp app([](Scene&) {}, 11);
  ASSERT_NE(ReplayStore::Current(), nullptr);
  Replay shorter = *best_;
  shorter.distance_ft = 12;  // kept, but not the best
  // Save gives the new row's id, or 0 when nothing was stored. Both rows must be in before the
  // pull starts, because the ghost is already there when StartPull returns.
  ASSERT_GT(ReplayStore::Current()->Save(shorter), 0);
  ASSERT_GT(ReplayStore::Current()->Save(*best_), 0);
  Controller* c = StartPull(app, "IH1066");
  ASSERT_NE(c, nullptr);
  GameObject* ghost_object = GameObject::Find("Ghost");
  ASSERT_NE(ghost_object, nullptr);
  auto* ghost = ghost_object->GetComponent<GhostVehicle>();
  EXPECT_EQ(ghost->best.distance_ft, best_->distance_ft) << "the ghost is the best, not the last";

  Input::SetScript(test::DriveFromNow());
  for (int i = 0; i < 30 * 8; ++i) app.RunFrame(kFrame);
  ASSERT_TRUE(ghost->built());
  ASSERT_GT(ghost->ghost_time(), 1) << "the player's pull has begun";
  const ReplayEvent* start = ghost->best.FindEvent(ReplayEventKind::start);
  ASSERT_NE(start, nullptr);
  // The ghost's time runs from the start event, not from the first frame. With a start at 0.5 s
  // and a ghost time of 2 s, the frame to compare is the one at 2.5 s.
  const ReplayFrame expected = ReplayFrameAt(ghost->best, start->t + ghost->ghost_time());
  const Vector3 at = ghost->body()->transform().position();
  EXPECT_NEAR(at.z, expected.position.z, 1e-3f);
  EXPECT_GT(at.x - expected.position.x, 1) << "beside the lane, not inside the player";

  // Renderers that share mesh and material count once in this set, so its size is the number of
  // different pairs to draw, however many wheels there are.
  std::set<std::pair<const void*, const void*>> batches;
  for (MeshRenderer* r : ghost->body()->GetComponentsInChildren<MeshRenderer>()) {
    EXPECT_FALSE(r->castShadows);
    EXPECT_TRUE(r->sharedMaterial().transparent());
    batches.insert({r->mesh.get(), r->material.get()});
  }
  EXPECT_LE(batches.size(), 2u) << "the body and the wheels, each one instanced call";
  EXPECT_TRUE(ghost->body()->GetComponentsInChildren<Collider>(true).empty());

  GameObject* mark = GameObject::Find("BestPullLabel");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->GetComponent<UILabel>()->text, "BEST " + FormatF1(best_->distance_ft) + " FT");
}

TEST_F(GhostTest, TheOptionTurnsTheGhostOff) {
  RegisterContent();
  test::HeadlessApp app([](Scene&) {}, 11);
  ASSERT_GT(ReplayStore::Current()->Save(*best_), 0);
  // Set before the pull, because the ghost is created on the way into the track. The second
  // StartPull below goes back through the garage, with the recording saved above still in the
  // store.
  SetGhostWanted(false);
  Controller* c = StartPull(app, "IH1066");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(GameObject::Find("Ghost"), nullptr);
  bool marked = false;
  for (UIPanel* panel : c->pulling_interface->GetComponentsInChildren<UIPanel>(true))
    marked = marked || panel->gameObject().name() == "BestPullMark";
  EXPECT_TRUE(marked) << "the mark on the distance bar stays";
  SetGhostWanted(true);
  ASSERT_NE(StartPull(app, "IH1066"), nullptr);
  EXPECT_NE(GameObject::Find("Ghost"), nullptr);
}

TEST_F(GhostTest, BestPullsInTheGarageListsEachBestAndOpensItsReplay) {
  RegisterContent();
  test::HeadlessApp app([](Scene&) {}, 11);
  ASSERT_GT(ReplayStore::Current()->Save(*best_), 0);
  // This copy is a whole recording in spite of its name. With State as its level it is the best of
  // a second vehicle and level pair, which gives the list a second row.
  Replay broken = *best_;
  broken.level = "State";
  ASSERT_GT(ReplayStore::Current()->Save(broken), 0);
  SceneManager::LoadScene("Garage");
  app.RunFrames(3);
  // Clicks are set for a moment in unscaled time. At 1/30 s a frame, four frames last 0.13 s, so a
  // click due in 0.05 s has happened with frames to spare for the list to open.
  const double t = Time::unscaledTimeAsDouble;
  Input::SetScript(InputScript().Click(t + 0.05, "BestPullsButton"));
  app.RunFrames(4);
  GameObject* row1 = GameObject::Find("BestPullRow1");
  GameObject* row2 = GameObject::Find("BestPullRow2");
  ASSERT_NE(row1, nullptr);
  ASSERT_TRUE(row1->activeInHierarchy());
  EXPECT_TRUE(row1->GetComponent<UILabel>()->text.starts_with(
      "IH1066   County   " + FormatF1(best_->distance_ft) + " FT   "));
  EXPECT_TRUE(row2->GetComponent<UILabel>()->text.starts_with("IH1066   State"));
  EXPECT_EQ(GameObject::Find("BestPullRow3"), nullptr) << "an unused row is hidden";
  Input::SetScript(InputScript().Click(Time::unscaledTimeAsDouble + 0.05, "BestPullReplay1"));
  ReplayViewer* viewer = WaitForViewer(app);
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->replay.distance_ft, best_->distance_ft);
}

TEST(RecordedPull, TheGameKeepsEachPullBesideTheCareerSave) {
  RegisterContent();
  test::HeadlessApp app([](Scene&) {}, 20261223);
  Controller* c = StartPull(app, "IH1066");
  ASSERT_NE(c, nullptr);
  Input::SetScript(test::DriveFromNow());
  // Ends at the frame that produces the results, or after 90 s of play if the pull does not get
  // that far, which the assert then reports.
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

  // The results card leads to the pull's telemetry and back, and to its replay.
  ASSERT_NE(GameObject::Find("TelemetryButton"), nullptr);
  Input::SetScript(InputScript().Click(Time::unscaledTimeAsDouble + 0.05, "TelemetryButton"));
  app.RunFrames(3);
  ASSERT_NE(GameObject::Find("ResultsTelemetry"), nullptr);
  // The card is hidden, not destroyed, while the telemetry is open, and closing the telemetry
  // shows the same object again.
  EXPECT_FALSE(c->pull_results_menu->activeSelf());
  Input::SetScript(InputScript().Click(Time::unscaledTimeAsDouble + 0.05, "TelemetryClose"));
  app.RunFrames(3);
  EXPECT_EQ(GameObject::Find("ResultsTelemetry"), nullptr);
  EXPECT_TRUE(c->pull_results_menu->activeSelf());
  Input::SetScript(InputScript().Click(Time::unscaledTimeAsDouble + 0.05, "ReplayButton"));
  ReplayViewer* viewer = WaitForViewer(app);
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->replay.distance_ft, rows[0].distance_ft);
  EXPECT_EQ(ReplayStore::Current()->List().size(), 1u) << "watching a replay records nothing";
  // This test is not a GhostTest, so no TearDown drops the current store; it does so itself.
  ReplayStore::ResetCurrent();
}

}  // namespace
}  // namespace fp
