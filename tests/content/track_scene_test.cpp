#include <memory>

#include <gtest/gtest.h>

#include "content/game_layers.h"
#include "content/placeholder_vehicle.h"
#include "content/scenes.h"
#include "content/track_layouts.h"
#include "content/track_scene.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "game/career/scene_controller.h"
#include "game/pull/controller.h"
#include "game/pull/sled_controller.h"
#include "game/vehicle/drivetrain.h"
#include "support/test_app.h"

namespace fp {
namespace {

// Track2 without the app-wide object: the set-up pulls what the scene holds, so the
// County layout and a placeholder vehicle are placed here.
void BuildTrackWithPlaceholder(Scene& scene) {
  DefineGameLayers();
  RegisterTrackLayouts();
  BuildTrackScene(scene);
  Instantiate(Resources::Load("Tracks/County_1"));
  FindController()->vehicle = BuildPlaceholderVehicle(scene);
}

class TrackSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<test::HeadlessApp>(BuildTrackWithPlaceholder);
    c = FindController();
    ASSERT_NE(c, nullptr);
    drive = c->vehicle->GetComponent<PlaceholderDrive>();
    dt = c->vehicle->GetComponent<Drivetrain>();
    body = c->vehicle->GetComponent<Rigidbody>();
    dt->throttle = 1;
  }

  // Waits out the three seconds the vehicle is held on the line, then pushes.
  void Launch(float force) {
    app->RunFrames(91);
    drive->drive_force = force;
  }

  // Runs until the state is reached, at most `max_frames` frames.
  bool RunUntil(Pull_Statuses status, int max_frames) {
    for (int i = 0; i < max_frames; ++i) {
      if (c->pulling_status == status) return true;
      app->RunFrame(1.0f / 30);
    }
    return c->pulling_status == status;
  }

  std::unique_ptr<test::HeadlessApp> app;
  Controller* c = nullptr;
  PlaceholderDrive* drive = nullptr;
  Drivetrain* dt = nullptr;
  Rigidbody* body = nullptr;
};

TEST_F(TrackSceneTest, APushedVehicleIsStoppedByTheSledAndTheResultsComeOnce) {
  LogCapture log;
  Launch(20000);
  ASSERT_TRUE(RunUntil(Pull_Statuses::pulling, 300));
  app->RunFrames(6);
  EXPECT_NE(c->feet_label->text.find(" FT"), std::string::npos);
  EXPECT_NE(c->feet_label->text, "0.0 FT");
  EXPECT_GT(c->sled_controller->mass, 12000) << "the load has grown with the distance";

  ASSERT_TRUE(RunUntil(Pull_Statuses::finished, 30 * 60)) << "the stop test ends the pull";
  drive->drive_force = 0;
  EXPECT_FALSE(c->oob) << "a pull down the middle stays in bounds";
  EXPECT_EQ(c->message_label->gameObject().activeSelf(), false);
  app->RunFrames(90);
  EXPECT_EQ(c->results_produced, 1);
  EXPECT_TRUE(c->pull_results_menu->activeSelf());
  const float sled_feet = c->SledZ() * 3.2808f;
  EXPECT_GT(sled_feet, 60);
  EXPECT_LT(sled_feet, 200);
  EXPECT_FALSE(log.Contains("OOB!"));
}

TEST_F(TrackSceneTest, AVehicleAcrossTheLaneEdgeIsOutOfBoundsAndChecksStopAfterwards) {
  LogCapture log;
  Launch(20000);
  ASSERT_TRUE(RunUntil(Pull_Statuses::pulling, 300));
  // The body is 2.4 m wide: at x = 4 it reaches across the line at 4.8 m. (A ray
  // that starts inside a body does not see it, so move it clear of the line's start.)
  const Vector3 p = c->vehicle->transform().position();
  c->vehicle->transform().SetPosition({4, p.y, 20});
  app->RunFrames(1);
  EXPECT_TRUE(c->oob);
  EXPECT_EQ(c->pulling_status, Pull_Statuses::finished);
  EXPECT_EQ(c->message_label->text, "OUT OF BOUNDS");
  EXPECT_TRUE(log.Contains("OOB!"));

  c->oob = false;
  app->RunFrames(5);
  EXPECT_FALSE(c->oob) << "no lane checks once the pull is over";
}

TEST_F(TrackSceneTest, TheLeftEdgeCountsToo) {
  Launch(20000);
  ASSERT_TRUE(RunUntil(Pull_Statuses::pulling, 300));
  const Vector3 p = c->vehicle->transform().position();
  c->vehicle->transform().SetPosition({-4.2f, p.y, 30});
  app->RunFrames(1);
  EXPECT_TRUE(c->oob);
}

TEST_F(TrackSceneTest, NoLoadWhileTheVehicleStandsOrRollsBack) {
  app->RunFrames(5);
  body->SetVelocity({0, 0, -1});
  const float before = body->velocity().z;
  app->RunFrame(0.02f);
  EXPECT_NEAR(body->velocity().z, before, 0.05f) << "rolling back: no pull from the sled";
}

TEST_F(TrackSceneTest, SledHidesWeightsByClassAndTurnsWithItsSideOffset) {
  SledController* sled = c->sled_controller.get();
  ASSERT_NE(sled, nullptr);
  app->RunFrames(1);
  // The scene's class is Super Farm: three weights shown, two scaled away.
  EXPECT_EQ(sled->number_weights, 3);
  EXPECT_FLOAT_EQ(sled->weights[2]->transform().localScale().x, 1);
  EXPECT_FLOAT_EQ(sled->weights[3]->transform().localScale().x, 0);
  EXPECT_FLOAT_EQ(sled->weights[4]->transform().localScale().x, 0);
  c->sled->transform().SetPosition({1, 0, 10});
  app->RunFrame(0.02f);
  EXPECT_NEAR(sled->rotate_root->transform().localEulerAngles().y, 1, 1e-3f)
      << "a sled 1 m off the centre line is turned by 1 degree";
}

TEST_F(TrackSceneTest, AfterThePullTheBigSledRollsHome) {
  SledController* sled = c->sled_controller.get();
  app->RunFrames(1);
  c->sled->transform().SetPosition({0, 0, 20});
  c->pulling_status = Pull_Statuses::finished;
  app->RunFrames(3 * 30);
  const float z_after_3s = c->sled->transform().position().z;
  app->RunFrames(30);
  EXPECT_NEAR(c->sled->transform().position().z, z_after_3s - 2, 0.1f) << "2 m/s towards the line";
  EXPECT_EQ(sled->dirt_pile->transform().parent(), nullptr) << "the dirt pile stays behind";
}

TEST(TrackSceneWithoutApp, MissingSceneControllerIsLoggedOnceAndThePullStillRuns) {
  LogCapture log;
  test::HeadlessApp app(BuildTrackWithPlaceholder);
  app.RunFrames(10);
  int lines = 0;
  for (const auto& line : log.lines())
    if (line.find("SceneController") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1);
  ASSERT_NE(FindController(), nullptr);
  EXPECT_EQ(FindController()->pulling_status, Pull_Statuses::idle);
}

TEST(GarageAndTrack, GarageButtonClearsThePulloffAndOneSceneControllerSurvives) {
  RegisterContent();
  test::HeadlessApp app([](Scene&) {});
  SceneManager::LoadScene("Garage");
  app.RunFrames(2);
  SceneController* sc = FindSceneController();
  ASSERT_NE(sc, nullptr);
  sc->vehicle_to_pull = "IH1066";
  sc->competition_class = "Super Farm";
  sc->competition_level = "County";
  sc->pulloff_round = true;
  SceneManager::LoadScene("Track2");
  app.RunFrames(2);
  ASSERT_NE(FindController(), nullptr);
  EXPECT_TRUE(FindController()->pulloff_round);
  FindController()->GarageButton();
  app.RunFrames(2);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Garage");
  EXPECT_FALSE(sc->pulloff_round);
  SceneManager::LoadScene("Track2");
  app.RunFrames(1);
  SceneManager::LoadScene("Garage");
  app.RunFrames(1);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("SceneController").size(), 1u);
}

}  // namespace
}  // namespace fp
