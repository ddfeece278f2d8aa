/*
 * Runs the track scene without a window, from the launch to the results, and checks what the
 * player would see at each venue. TrackSceneTest uses a placeholder vehicle pushed by a set force,
 * so the lane, sled and stop checks need no real engine model. DirectPullTest sets a command-line
 * choice first and then builds the scene, which takes the vehicle, level, light, camera and
 * quality from it. TrackVenueTest looks at each layout by itself with a switched-off Controller
 * beside it. Objects are read only after some frames have run, because much of the set-up happens
 * in those frames.
 */
#include "content/track_scene.h"

#include "content/game_layers.h"
#include "content/scenes.h"
#include "content/track_layouts.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality.h"
#include "engine/render/render_settings.h"
#include "engine/render/sky.h"
#include "engine/render/texture.h"
#include "engine/ui/widgets.h"
#include "game/career/scene_controller.h"
#include "game/presentation/car_cameras.h"
#include "game/presentation/scenery.h"
#include "game/pull/controller.h"
#include "game/pull/sled_controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/drivetrain.h"

#include "fixtures/placeholder_vehicle.h"
#include "support/test_app.h"
#include <gtest/gtest.h>

#include <memory>

namespace fp {
namespace {

// Track2 without the app-wide object: the set-up pulls what the scene holds, so the
// County layout and a placeholder vehicle are placed here.
void BuildTrackWithPlaceholder(Scene& scene) {
  // The order matters: the layouts must be registered before one is loaded by path, and the scene
  // must be built before FindController can return the controller that receives the vehicle.
  DefineGameLayers();
  RegisterTrackLayouts();
  BuildTrackScene(scene);
  Instantiate(Resources::Load("Tracks/County_1"));
  FindController()->vehicle = BuildPlaceholderVehicle(scene);
}

class TrackSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Building the app runs the scene builder, so the controller and its vehicle exist once this
    // line is done.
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
    // At 30 frames a second 91 frames last 3.03 s, one frame more than the hold, so the force is
    // not spent on a held vehicle.
    app->RunFrames(91);
    drive->drive_force = force;
  }

  // Runs until the state is reached, at most `max_frames` frames.
  bool RunUntil(Pull_Statuses status, int max_frames) {
    // The state is tested before each frame, so a state already reached costs no frame; the test
    // after the loop covers the last frame run.
    for (int i = 0; i < max_frames; ++i) {
      if (c->pulling_status == status) return true;
      app->RunFrame(1.0f / 30);
    }
    return c->pulling_status == status;
  }

  // Owns the scene; the plain pointers below lead into it and are valid only as long as it lives.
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

  // 1800 frames are a minute of pulling at 30 frames a second.
  ASSERT_TRUE(RunUntil(Pull_Statuses::finished, 30 * 60)) << "the stop test ends the pull";
  // Without this the placeholder would go on being pushed while the results are awaited.
  drive->drive_force = 0;
  EXPECT_FALSE(c->oob) << "a pull down the middle stays in bounds";
  EXPECT_EQ(c->message_label->gameObject().activeSelf(), false);
  app->RunFrames(90);
  // Three seconds have passed since the finish, so results produced again on a later frame would
  // raise the count above 1.
  EXPECT_EQ(c->results_produced, 1);
  EXPECT_TRUE(c->pull_results_menu->activeSelf());
  // 3.2808 turns metres into feet, so the limits of 60 and 200 feet are about 18.3 and 61 m.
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

  // The vehicle still stands across the edge, so a lane check that was still running would set the
  // flag again within these five frames.
  c->oob = false;
  app->RunFrames(5);
  EXPECT_FALSE(c->oob) << "no lane checks once the pull is over";
}

TEST_F(TrackSceneTest, TheLeftEdgeCountsToo) {
  Launch(20000);
  ASSERT_TRUE(RunUntil(Pull_Statuses::pulling, 300));
  const Vector3 p = c->vehicle->transform().position();
  // With 1.2 m to either side of its middle the body spans -5.4 to -3.0, which takes in the left
  // line at -4.8.
  c->vehicle->transform().SetPosition({-4.2f, p.y, 30});
  app->RunFrames(1);
  EXPECT_TRUE(c->oob);
}

TEST_F(TrackSceneTest, NoLoadWhileTheVehicleStandsOrRollsBack) {
  app->RunFrames(5);
  // Only a few frames have run, so the pull has not been launched and the speed is set by hand.
  body->SetVelocity({0, 0, -1});
  const float before = body->velocity().z;
  app->RunFrame(0.02f);
  // Over 0.02 s a change of 0.05 m/s means 2.5 m/s², so a stronger pull from the sled would fail
  // here.
  EXPECT_NEAR(body->velocity().z, before, 0.05f) << "rolling back: no pull from the sled";
}

TEST_F(TrackSceneTest, SledHidesWeightsByClassAndTurnsWithItsSideOffset) {
  SledController* sled = c->sled_controller.get();
  ASSERT_NE(sled, nullptr);
  app->RunFrames(1);
  // The scene's class is Super Farm: three weights shown, two scaled away.
  EXPECT_EQ(sled->number_weights, 3);
  // Index 2 is the third and last weight shown; the two after it are shrunk to nothing, not
  // switched off.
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
  // Sets the end state directly, so the roll home is tested without a pull before it.
  c->pulling_status = Pull_Statuses::finished;
  app->RunFrames(3 * 30);
  const float z_after_3s = c->sled->transform().position().z;
  // Thirty frames are one second, so 2 m/s shows as 2 m between the two readings. Even a sled that
  // rolled from the first frame would be at 14 m by then, still well short of the line.
  app->RunFrames(30);
  EXPECT_NEAR(c->sled->transform().position().z, z_after_3s - 2, 0.1f) << "2 m/s towards the line";
  // Having no parent, the pile no longer moves along with the sled.
  EXPECT_EQ(sled->dirt_pile->transform().parent(), nullptr) << "the dirt pile stays behind";
}

TEST(TrackSceneWithoutApp, MissingSceneControllerIsLoggedOnceAndThePullStillRuns) {
  // Made before the app, so that lines logged while the scene is being built are caught as well.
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
  // This pointer is kept across the scene changes below because the object outlives them; the
  // Controller belongs to the track and is looked up again after a load.
  SceneController* sc = FindSceneController();
  ASSERT_NE(sc, nullptr);
  sc->vehicle_to_pull = "IH1066";
  sc->competition_class = "Super Farm";
  sc->competition_level = "County";
  sc->pulloff_round = true;
  SceneManager::LoadScene("Track2");
  app.RunFrames(2);
  ASSERT_NE(FindController(), nullptr);
  // The new Controller has taken the round over from the scene controller.
  EXPECT_TRUE(FindController()->pulloff_round);
  FindController()->GarageButton();
  app.RunFrames(2);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Garage");
  EXPECT_FALSE(sc->pulloff_round);
  // A second trip to the track and back: loading the garage again must not leave another scene
  // controller beside the first.
  SceneManager::LoadScene("Track2");
  app.RunFrames(1);
  SceneManager::LoadScene("Garage");
  app.RunFrames(1);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("SceneController").size(), 1u);
}

// ---- Starting straight into a pull from the command line

TEST(DirectPullCheck, TellsWhatIsWrongWithAChoice) {
  // After the vehicle and level come night, indoors, camera and quality, in that order. Values
  // left out take their defaults, so the short entries test the vehicle and level alone.
  const struct {
    DirectPull pull;
    const char* problem;  // part of the message; empty when the pull is fine
  } cases[] = {
      {{"IH1066", "County"}, ""},
      {{"JD7280", "Grand National", false, true}, ""},
      {{"KenworthK100", "Regional", true}, ""},
      {{"ih1066", "County"}, "no vehicle 'ih1066'"},
      {{"Peterbilt379", "County"}, "has no model"},
      {{"IH1066", "Local"}, "no competition level 'Local'"},
      {{"IH1066", "County", false, true}, "National and Grand National only"},
      {{"garden_blue", "National", false, true}, "Garden class never pulls indoors"},
      {{"DodgeRam", "Grand National", false, true}, "Work Stock Truck class never"},
      {{"IH1066", "County", false, false, -1}, "camera"},
      {{"IH1066", "County", false, false, 0, 3}, "quality"},
  };
  for (const auto& c : cases) {
    const std::string problem = CheckDirectPull(c.pull);
    // A fine pull needs an exact comparison, because a search for an empty text succeeds in any
    // message and would hide a fault.
    if (std::string(c.problem).empty())
      EXPECT_EQ(problem, "") << c.pull.vehicle_id << " at " << c.pull.level;
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

class DirectPullTest : public ::testing::Test {
 protected:
  // The choice must be set before the app is made, since the scene picks it up while it starts.
  void Start(DirectPull pull, int frames = 3) {
    RegisterContent();
    SetDirectPull(pull);
    app = std::make_unique<test::HeadlessApp>(BuildTrackScene);
    app->RunFrames(frames);
    c = FindController();
    ASSERT_NE(c, nullptr);
    sc = FindSceneController();
    ASSERT_NE(sc, nullptr);
  }
  // The choice is kept outside the fixture, so it is cleared here to keep it from reaching the
  // next test.
  void TearDown() override { SetDirectPull(std::nullopt); }

  std::unique_ptr<test::HeadlessApp> app;
  Controller* c = nullptr;
  SceneController* sc = nullptr;
};

TEST_F(DirectPullTest, MakesTheAppWideObjectWithTheCatalogueClassAndPullsAtNight) {
  Start({"PS_Xtreme", "State", true, false, 0, 1});
  EXPECT_EQ(sc->vehicle_to_pull, "PS_Xtreme");
  EXPECT_EQ(sc->competition_class, "Pro Stock");
  EXPECT_EQ(sc->competition_level, "State");
  EXPECT_FALSE(sc->is_indoor_arena);
  ASSERT_TRUE(c->vehicle);
  EXPECT_EQ(c->vehicle->name(), "PS_Xtreme");
  ASSERT_TRUE(c->track_layout);
  EXPECT_EQ(c->track_layout->name(), "State_1");
  EXPECT_EQ(c->spawned_vehicles.size(), 2u) << "the class's two other tractors park";

  EXPECT_TRUE(c->night_lm);
  EXPECT_FALSE(sc->day_lm);
  const RenderSettings& rs = RenderSettings::Active();
  EXPECT_TRUE(Skies::Get(rs.skyIndex).night) << "a night sky is shown";
  EXPECT_EQ(Skies::Get(rs.skyIndex).name, c->skybox);
  EXPECT_FLOAT_EQ(rs.ambientLight.r, c->ambient_light.r) << "with its own ambient light";
  // The chosen quality must be both stored in the preferences and in force in the engine.
  EXPECT_EQ(Prefs::GetInt("quality_level"), 1);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  EXPECT_TRUE(c->track_dirt_ps->activeSelf()) << "quality 1 shows the lane's dirt";
  // With a green light of 0.5 one tint gives 0.17, while a second one would give 0.085 and fail.
  EXPECT_FLOAT_EQ(c->track_dirt_color_min.g, 0.34f * c->ambient_light.g)
      << "the dirt is tinted by the night's light, once";
  auto* lamps = c->track_layout->GetComponent<TrackLamps>();
  ASSERT_NE(lamps, nullptr);
  ASSERT_FALSE(lamps->lamps.empty());
  EXPECT_GT(lamps->lamps.front()->emission.r, 1) << "the floodlights burn at night";

  // The chain runs from the vehicle's drawbar to the sled's hitch.
  GameObject* chain = GameObject::Find("HitchChain");
  ASSERT_NE(chain, nullptr);
  EXPECT_NEAR(glm::length(chain->transform().position() - c->vc->chain->transform().position()), 0,
              1e-3f);
}

TEST_F(DirectPullTest, ByDayUnlessToldAndTheChoiceIsUsedOnce) {
  Start({"IH1066", "County"});
  EXPECT_TRUE(c->day_lm);
  EXPECT_FALSE(Skies::Get(RenderSettings::Active().skyIndex).night);
  EXPECT_EQ(c->track_layout->name(), "County_1");
  // A reload of the track (a pull again) draws as the game does: no choice is pending.
  sc->vehicle_to_pull = "JD3650";
  SceneManager::LoadScene("Track2");
  app->RunFrames(2);
  // The reload has replaced the scene, so the controller is looked up again and c is not used.
  EXPECT_EQ(FindController()->vehicle->name(), "JD3650");
}

TEST_F(DirectPullTest, IndoorsTheArenaHoodAndHoseAreShown) {
  Start({"UM_v8", "Grand National", false, true});
  EXPECT_TRUE(sc->is_indoor_arena);
  EXPECT_EQ(c->track_layout->name(), "Indoor_Arena");
  // Asks for the whole chain of parents to be active, not just the tube itself.
  EXPECT_TRUE(c->exhaust_tube->activeInHierarchy());
  EXPECT_TRUE(c->sled_controller->SledExhaustFraming->activeSelf());
  EXPECT_FALSE(RenderSettings::Active().fog) << "no haze under the roof";
  EXPECT_TRUE(c->sled_controller->SLE_Lookat) << "the hood turns to the vehicle's stack";
}

TEST_F(DirectPullTest, CameraKPassesThePullScreenAndShowsTheKthCamera) {
  for (int k : {1, 2}) {
    Start({"IH1066", "County", false, false, k}, 4);
    VehicleController* vc = c->vc.get();
    ASSERT_NE(vc, nullptr);
    ASSERT_GE(vc->cameras_list.size(), 2u);
    EXPECT_FALSE(c->arena_camera->gameObject().activeSelf()) << "camera " << k;
    EXPECT_TRUE(c->pulling_interface->activeSelf());
    // Cameras are counted from 1 in the choice and from 0 in the list: k = 1 must show entry 0 and
    // no other.
    for (size_t i = 0; i < vc->cameras_list.size(); ++i)
      EXPECT_EQ(vc->cameras_list[i]->activeSelf(), static_cast<int>(i) == k - 1)
          << "camera " << k << ", entry " << i;
    SetDirectPull(std::nullopt);
    // The old app has to go before the next Start, because assigning a new one builds it first and
    // destroys the old one afterwards.
    app.reset();
  }
}

TEST_F(DirectPullTest, CameraZeroKeepsTheArenaCameraOverThePullScreen) {
  // Camera 0 is the default, so the choice leaves it out.
  Start({"IH1066", "County"}, 6);
  EXPECT_TRUE(c->arena_camera->gameObject().activeSelf());
  EXPECT_TRUE(c->track_conditions_menu->activeSelf());
}

// ---- The five venues as a player sees them

class TrackVenueTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TrackVenueTest, LongLaneClearLinesMoistureLookAndACrowd) {
  RegisterContent();
  const std::string path = GetParam();
  GameObject* layout = nullptr;
  // The builder runs while the app is being made and fills in layout by reference. The Controller
  // comes before the layout, which takes the track's moisture from it.
  test::HeadlessApp app([&](Scene& scene) {
    Prefs::SetInt("quality_level", 2);
    GameObject* controller_object = scene.CreateGameObject("Controller");
    controller_object->SetTag("Controller");
    auto* c = controller_object->AddComponent<Controller>();
    // Switched off, it offers its values to the layout without running a pull of its own.
    c->SetEnabled(false);
    c->optimal_weight = 0.9f;  // the wet look
    layout = Instantiate(Resources::Load(path));
  });
  app.RunFrames(1);
  ASSERT_NE(layout, nullptr);
  EXPECT_GE(TrackLaneLength(path), 130);

  Transform* lane = layout->transform().Find("LaneSurface");
  ASSERT_NE(lane, nullptr);
  const Bounds dirt = lane->gameObject().GetComponent<MeshRenderer>()->worldBounds();
  EXPECT_LE(dirt.min.z, -10);
  EXPECT_GE(dirt.max.z, 130) << "at least 130 m of dirt past the line";
  EXPECT_GT(dirt.min.x, -8.0f);
  auto* terrain = lane->gameObject().GetComponent<Terrain>();
  ASSERT_NE(terrain, nullptr);
  // With the moisture at 0.9 the third ground layer must carry the wet dirt texture.
  EXPECT_EQ(terrain->layers[2].diffuse, Textures::Find("Tracks/dirt_wet"));
  EXPECT_EQ(terrain->detailObjectDistance, 500);

  // Nothing drawn or solid on the lane-edge lines: the markings lie just outside them.
  int lines = 0;
  for (MeshRenderer* r : layout->GetComponentsInChildren<MeshRenderer>(true)) {
    const Bounds b = r->worldBounds();
    if (r->gameObject().name() == "LaneEdgeLine") {
      ++lines;
      // The smaller distance is the marking's inner edge on either side: one from -5.0 to -4.9
      // gives 4.9 and passes.
      EXPECT_GT(std::min(std::abs(b.min.x), std::abs(b.max.x)), 4.8f);
      continue;
    }
    const std::string& name = r->gameObject().name();
    if (name == "LaneSurface" || name == "GroundSurface" || name == "StartLine" ||
        name == "FootMark" || b.max.y > 8)  // the lane, its chalk, or overhead
      continue;
    // Only things that reach into the first 90 m past the start line are held to the rule.
    const bool over_lane_z = b.max.z > 0 && b.min.z < 90;
    // A thing from 4.0 to 5.2 crosses the line at 4.8, but one that starts exactly at 4.8 only
    // touches it and passes.
    for (float line : {-4.8f, 4.8f})
      EXPECT_FALSE(over_lane_z && b.min.x < line && b.max.x > line)
          << name << " stands on the line at x " << line;
  }
  // Without this a layout with no markings, or with renamed ones, would pass the check above
  // unseen.
  EXPECT_GT(lines, 0);

  int fans = 0, placers = 0;
  // The argument brings in inactive objects too, which is needed because a placer that has done
  // its work is switched off.
  for (FanPlacer* placer : layout->GetComponentsInChildren<FanPlacer>(true)) {
    ++placers;
    EXPECT_FALSE(placer->gameObject().activeSelf()) << "each placer is done";
    fans += placer->placement_count;
  }
  EXPECT_GT(placers, 0);
  EXPECT_GT(fans, 200) << "the stands are filled";
  if (path == "Tracks/County_1") {
    EXPECT_FALSE(layout->GetComponentsInChildren<FerrisWheel>().empty());
    EXPECT_FALSE(layout->GetComponentsInChildren<rotate>().empty());
    EXPECT_FALSE(layout->GetComponentsInChildren<RotateObject>().empty());
  }
}

// Each path becomes a test of its own, so a failure at one venue does not stop the others.
INSTANTIATE_TEST_SUITE_P(AllFive, TrackVenueTest,
                         ::testing::Values("Tracks/County_1", "Tracks/State_1", "Tracks/National_1",
                                           "Tracks/Grand_National", "Tracks/Indoor_Arena"));

}  // namespace
}  // namespace fp
