// The pull's set-up in the track scene: the choice carried over from the garage becomes a
// track, a vehicle on the line, the day's conditions, parked pit vehicles and the lane grip.
#include "content/scenes.h"
#include "content/track_layouts.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/prefs.h"
#include "engine/ui/widgets.h"
#include "game/career/scene_controller.h"
#include "game/presentation/car_cameras.h"
#include "game/pull/controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/car_dynamics.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

// ------------------------------------------------------------ pure rules ----

TEST(PullGrip, PerfectSlidersAtEachLevel) {
  // The slider arguments go in pairs, a setting and its optimum, and are equal here so that
  // nothing is lost on them. What remains is 1 less the level's deduction, plus 0.01 per upgrade:
  // County gives 1 - 0.11 = 0.89, and twelve upgrades bring it to 1.01.
  struct Case {
    const char* level;
    // The gain depends on the level: 0.15 at Grand National, from 0.43 to 0.58, but only 0.03 at
    // County, from 0.89 to 0.92.
    bool no_fi;
    int upgrades;
    float grip;
  };
  const Case cases[] = {
      {"County", false, 0, 0.89f},
      {"State", false, 0, 0.77f},
      {"Regional", false, 0, 0.65f},
      {"National", false, 0, 0.54f},
      {"Grand National", false, 0, 0.43f},
      {"Grand National", true, 0, 0.58f},  // neither turbo nor supercharger gets 0.15 back
      {"County", true, 0, 0.92f},
      {"County", false, 12, 1.01f},
      {"Club", false, 0, 1.00f},  // an unknown level deducts nothing
  };
  for (const Case& c : cases)
    EXPECT_NEAR(PullPowerFactor(c.level, c.no_fi, 0.3f, 0.3f, 0.8f, 0.8f, c.upgrades), c.grip,
                1e-5f)
        << c.level << (c.no_fi ? " without forced induction" : "") << ", " << c.upgrades
        << " upgrades";
}

TEST(PullGrip, EachSliderCostsUpTo3HundredthsAwayFromItsOptimum) {
  // The first pair is a full slider length apart and costs the whole 0.03, 0.89 - 0.03 = 0.86.
  // Below, the second pair is half a length apart and costs 0.015, which gives 0.875, so the loss
  // grows evenly with the distance.
  EXPECT_NEAR(PullPowerFactor("County", false, 0, 1, 0.5f, 0.5f, 0), 0.86f, 1e-5f);
  EXPECT_NEAR(PullPowerFactor("County", false, 0.5f, 0.5f, 1, 0.5f, 0), 0.875f, 1e-5f);
}

TEST(IndoorRule, ClassesAndDraws) {
  EXPECT_TRUE(AlwaysPullsOutdoors(Pull_Classes::garden));
  EXPECT_TRUE(AlwaysPullsOutdoors(Pull_Classes::work_stock_truck));
  EXPECT_TRUE(AlwaysPullsOutdoors(Pull_Classes::super_semi));
  EXPECT_FALSE(AlwaysPullsOutdoors(Pull_Classes::pro_stock));

  struct Case {
    // The random draw counts only for a fresh pull without the flag, and 0.75 itself already means
    // indoors. A set flag wins over both the draw and the pull-off.
    float r;
    bool pulloff_round, is_indoor_arena, indoors;
  };
  const Case cases[] = {
      {0.74f, false, false, false}, {0.75f, false, false, true}, {1.0f, false, false, true},
      {0.9f, true, false, false},  // a pulloff after an outdoor pull stays outdoors
      {0.1f, false, true, true},    {0.1f, true, true, true},  // once indoors, indoors again
  };
  for (const Case& c : cases)
    EXPECT_EQ(PullsIndoors(c.r, c.pulloff_round, c.is_indoor_arena), c.indoors)
        << "r " << c.r << " pulloff " << c.pulloff_round << " flag " << c.is_indoor_arena;
}

TEST(TrackForLevel, EveryLevelHasItsLayout) {
  EXPECT_EQ(TrackForLevel("County", false, 0), "Tracks/County_1");
  EXPECT_EQ(TrackForLevel("State", true, 0), "Tracks/State_1");
  // The last argument is a draw that matters for Regional, which has no layout of its own: below
  // 0.5 it borrows the State track, from 0.5 on the National one.
  EXPECT_EQ(TrackForLevel("Regional", false, 0.49f), "Tracks/State_1");
  EXPECT_EQ(TrackForLevel("Regional", false, 0.5f), "Tracks/National_1");
  EXPECT_EQ(TrackForLevel("National", false, 0), "Tracks/National_1");
  EXPECT_EQ(TrackForLevel("National", true, 0), "Tracks/Indoor_Arena");
  EXPECT_EQ(TrackForLevel("Grand National", false, 0), "Tracks/Grand_National");
  EXPECT_EQ(TrackForLevel("Grand National", true, 0), "Tracks/Indoor_Arena");
  // Level names are matched with their capitals; an unknown name gives an empty path and no
  // default track.
  EXPECT_EQ(TrackForLevel("county", false, 0), "");
}

TEST(Drift, DirectionIsTheDrawRoundedHalvesToEven) {
  const std::pair<float, float> cases[] = {{-1, -1},  {-0.51f, -1}, {-0.5f, 0}, {0, 0},
                                           {0.5f, 0}, {0.51f, 1},   {1, 1}};
  // With halves going to the even number, both -0.5 and 0.5 become 0, so a drift to either side
  // needs a draw strictly beyond one half.
  for (auto [r, direction] : cases) EXPECT_EQ(DriftDirection(r), direction) << "r " << r;
}

TEST(EngineFailure, ArmedWhenTheIntegerDrawIs5) {
  // Assumes that seed 50 draws 5 first from [0, 40) and seed 2 draws 36.
  Random::InitState(50);
  // Guards the assumption about the seed: if the generator ever gives another sequence, the test
  // stops here and does not go on to blame DrawEngineFailure.
  ASSERT_EQ(Random::Range(0, 40), 5);
  const float distance = Random::Range(4.0f, 90.0f);
  // The probing draws above have moved the generator on, so it is set back to let
  // DrawEngineFailure see the same two numbers.
  Random::InitState(50);
  const EngineFailure armed = DrawEngineFailure();
  EXPECT_TRUE(armed.armed);
  EXPECT_EQ(armed.break_distance, distance) << "the distance is the next draw";
  EXPECT_GE(armed.break_distance, 4);
  EXPECT_LE(armed.break_distance, 90);

  Random::InitState(2);
  ASSERT_NE(Random::Range(0, 40), 5);
  Random::InitState(2);
  EXPECT_FALSE(DrawEngineFailure().armed);
}

// ----------------------------------------------------------- the layouts ----

class TrackLayoutTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TrackLayoutTest, LaneOfDirtClearEdgesAndPitsBeyondTheBarriers) {
  // Has to come first, since the resource lookups below find only registered content.
  RegisterContent();
  const std::string path = GetParam();
  ASSERT_TRUE(Resources::Exists(path));
  GameObject* layout = nullptr;
  test::HeadlessApp app([&](Scene&) { layout = Instantiate(Resources::Load(path)); });
  app.RunFrames(1);
  ASSERT_NE(layout, nullptr);
  // An instance is named after the last part of its path, so "Tracks/County_1" becomes "County_1".
  // Other tests rely on this to tell which track was loaded.
  EXPECT_EQ(layout->name(), path.substr(path.rfind('/') + 1));

  for (float z : {0.0f, 45.0f, 100.0f}) {
    RaycastHit ground;
    // Casts straight down from height 5 on the centre line near the start, middle and end of the
    // lane. Each ray must meet lane dirt at height 0, or a vehicle would start above or in the
    // ground or find the wrong grip.
    ASSERT_TRUE(Physics::Raycast({0, 5, z}, {0, -1, 0}, 10, ground)) << "z " << z;
    ASSERT_NE(ground.material, nullptr);
    EXPECT_EQ(ground.material->name, LaneDirt().name);
    EXPECT_NEAR(ground.point.y, 0, 1e-4f);
  }
  for (float x : {4.8f, -4.8f})
    EXPECT_FALSE(Physics::Raycast({x, 1, 0}, {0, 0, 1}, 90)) << "the lane-edge line at x " << x;
  RaycastHit barrier;
  EXPECT_TRUE(Physics::Raycast({0, 0.5f, 20}, {1, 0, 0}, 20, barrier)) << "a barrier to the right";

  int spawns = 0;
  for (Transform* child : layout->transform().children()) {
    // Only direct children with this exact name count as spawn points, so one nested deeper in a
    // layout would be missed here.
    if (child->gameObject().name() != kPitSpawnName) continue;
    ++spawns;
    EXPECT_GT(std::abs(child->position().x), 9) << "beyond the barriers";
  }
  EXPECT_EQ(spawns, 3) << "the largest classes park three other vehicles";
}

INSTANTIATE_TEST_SUITE_P(AllFive, TrackLayoutTest,
                         ::testing::Values("Tracks/County_1", "Tracks/State_1", "Tracks/National_1",
                                           "Tracks/Grand_National", "Tracks/Indoor_Arena"));

TEST(StandInVehicles, EveryCatalogueVehicleWithAFolderAndNothingElse) {
  RegisterContent();
  std::vector<std::string> built;
  test::HeadlessApp app([&](Scene&) {
    for (const CatalogueVehicle& vehicle : VehicleCatalogue::Current().vehicles) {
      const std::string path = std::string(vehicle.folder) + std::string(vehicle.id);
      // An entry without a folder has no model to load and is passed over. For the others the path
      // is folder and id joined as they are, so the folder must end with a slash.
      if (vehicle.folder.empty()) continue;
      GameObject* object = Instantiate(Resources::Load(path));
      ASSERT_NE(object, nullptr) << path;
      built.push_back(object->name());
      auto* dynamics = object->GetComponent<CarDynamics>();
      ASSERT_NE(dynamics, nullptr);
      // PullButton writes the lane grip to entry 3 of this list. If the lane's dirt were found at
      // another index, the grip worked out from the sliders would not act on the lane.
      EXPECT_EQ(FindSurfaceEntry(dynamics->physicMaterials, &LaneDirt()), 3)
          << "the lane's grip is the tuned fourth entry";
    }
  });
  // Together with the first and last names this pins the number and order of the catalogue, so
  // adding a vehicle with a folder means updating these lines.
  EXPECT_EQ(built.size(), 38u);
  EXPECT_EQ(built.front(), "DodgeRam");
  EXPECT_EQ(built.back(), "garden_green");
  EXPECT_FALSE(Resources::Exists("Trucks/super_semi/Peterbilt379"));
  EXPECT_FALSE(Resources::Exists("Trucks/work_stock_truck/Dodge"));
  // DodgeRam does exist, but under its own folder only: an id is not found in the folder of
  // another class.
  EXPECT_FALSE(Resources::Exists("Tractors/garden/DodgeRam"));
}

// ------------------------------------------------------ the track scene ----

// The app-wide object as the garage leaves it, then the track scene loaded for one choice.
class PullSetUpTest : public ::testing::Test {
 protected:
  // The seed fixes the draws for day, moisture, sky and optima, so a test sees the same conditions
  // on each run.
  void Start(uint64_t seed = 7) {
    RegisterContent();
    app = std::make_unique<test::HeadlessApp>(
        [](Scene&) { Instantiate(Resources::Load("SceneController")); }, seed);
    sc = FindSceneController();
    ASSERT_NE(sc, nullptr);
  }
  void SetUp() override { Start(); }

  Controller* Pull(const std::string& id, const std::string& class_name, const std::string& level) {
    // The choice is left on the app-wide object, which lives on through the scene load, and the
    // new controller reads it from there. It must therefore be written before LoadScene.
    sc->vehicle_to_pull = id;
    sc->competition_class = class_name;
    sc->competition_level = level;
    SceneManager::LoadScene("Track2");
    return Settle();
  }
  // Reloads the track scene as the pull-again and pulloff buttons do.
  Controller* Reload() {
    // The old controller goes with its scene, so a caller has to use the returned pointer and copy
    // beforehand any value it wants to compare. Choice and flags stay in sc.
    SceneManager::ReloadScene();
    return Settle();
  }
  Controller* Settle() {
    app->RunFrames(2);  // the load, then the set-up
    return FindController();
  }
  static std::string Track(const Controller* c) {
    // Gives an empty name both for a missing controller and for one without a track, so a failed
    // load shows as a plain mismatch and not as a crash.
    return c && c->track_layout ? c->track_layout->name() : "";
  }
  static std::vector<std::string> Parked(const Controller* c) {
    std::vector<std::string> names;
    for (const Ref<GameObject>& v : c->spawned_vehicles) names.push_back(v ? v->name() : "?");
    return names;
  }

  std::unique_ptr<test::HeadlessApp> app;
  SceneController* sc = nullptr;
};

TEST_F(PullSetUpTest, TheChosenVehicleStandsOnTheLineOfTheLevelsTrack) {
  Controller* c = Pull("IH1066", "Super Farm", "State");
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->vehicle);
  EXPECT_EQ(c->vehicle->name(), "IH1066");
  EXPECT_EQ(Track(c), "State_1");
  EXPECT_EQ(c->pulling_class, Pull_Classes::super_farm);
  EXPECT_EQ(c->pulling_status, Pull_Statuses::idle);
  EXPECT_TRUE(c->dt && c->vc && c->cd);
  EXPECT_TRUE(c->track_conditions_menu->activeSelf());
  EXPECT_FALSE(c->pulling_interface->activeSelf());
  EXPECT_FALSE(c->setup_garage_button->activeSelf());
  // Set-up fills the full tables; these are the values that the results tests put in by hand.
  EXPECT_EQ(c->payout_values.at("Super Semi"), 350);
  EXPECT_EQ(c->point_values.at("Grand National"), 80);
  EXPECT_FLOAT_EQ(c->difficulty_multipliers.at("State"), 1.1f);
  EXPECT_EQ(c->payout_values.size(), 12u);
  ASSERT_TRUE(c->bleacher_camera);
  EXPECT_FALSE(c->bleacher_camera->gameObject().activeSelf());
  EXPECT_EQ(c->bleacher_camera->target.get(), c->vehicle.get());
  EXPECT_EQ(c->arena_camera->target.get(), c->vehicle.get());
  // The camera cycle is looked at only after one more frame, as it is not promised to be complete
  // right after the set-up.
  app->RunFrames(1);
  ASSERT_FALSE(c->vc->cameras_list.empty());
  EXPECT_EQ(c->vc->cameras_list.back().get(), &c->bleacher_camera->gameObject())
      << "the bleacher camera ends the camera cycle";
}

TEST_F(PullSetUpTest, PullButtonTurnsTheChoicesIntoTheLaneGrip) {
  Controller* c = Pull("IH1066", "Super Farm", "County");
  ASSERT_TRUE(c && c->cd);
  // With both settings on their optima nothing is lost, so what is left is the bare County value
  // of 0.89.
  c->psi->SetValue(c->optimal_psi);
  c->weight->SetValue(c->optimal_weight);
  c->PullButton();
  EXPECT_NEAR(c->cd->physicMaterials[3].grip, 0.89f, 1e-5f);
  EXPECT_TRUE(c->pulling_interface->activeSelf());
  EXPECT_FALSE(c->track_conditions_menu->activeSelf());

  // 30 upgrades would give 1.19: the grip is cut to a cap g drawn from [1.02, 1.1].
  sc->upgrade_count = 30;
  // The reload lets the set-up take in the new upgrade count; the controller from before has
  // already turned its choices into grip.
  c = Reload();
  c->PullButton();
  // The factor itself stays uncapped, and only the grip is cut. The sliders are not set this time,
  // but even the full loss of 0.03 on each leaves 1.19 - 0.06 = 1.13, still above the highest cap.
  EXPECT_GT(c->vehicle_power_factor, 1.1f);
  EXPECT_GE(c->cd->physicMaterials[3].grip, 1.02f);
  EXPECT_LE(c->cd->physicMaterials[3].grip, 1.1f);
}

TEST_F(PullSetUpTest, IndoorFlagHoldsOverReloadsUntilTheGarageStartsAPull) {
  sc->is_indoor_arena = true;  // as an indoor pull leaves it
  Controller* c = Pull("PS_Rocky", "Pro Stock", "National");
  EXPECT_EQ(Track(c), "Indoor_Arena");
  EXPECT_TRUE(c->exhaust_tube->activeSelf());
  EXPECT_TRUE(c->skybox.empty()) << "indoors the scene keeps its own sky";
  EXPECT_EQ(Track(Reload()), "Indoor_Arena") << "pull again";
  sc->pulloff_round = true;
  EXPECT_EQ(Track(Reload()), "Indoor_Arena") << "pulloff";
  EXPECT_TRUE(sc->is_indoor_arena);

  sc->pulloff_round = false;
  sc->competition_level = "County";
  // Starts the pull the way the garage does, through the routine on the app-wide object. This is
  // the step that clears the indoor flag; plain reloads above have kept it.
  sc->StartRoutine(sc->SwitchScenePull());
  c = Settle();
  EXPECT_FALSE(sc->is_indoor_arena);
  EXPECT_EQ(Track(c), "County_1");
  EXPECT_FALSE(c->exhaust_tube->activeSelf());
}

TEST_F(PullSetUpTest, SomeClassesAndOutdoorPulloffsStayOutdoors) {
  sc->is_indoor_arena = true;
  // The flag is set, yet both classes land outdoors: the rule for the class comes before the flag.
  EXPECT_EQ(Track(Pull("KenworthK100", "Super Semi", "Grand National")), "Grand_National");
  EXPECT_EQ(Track(Pull("garden_red", "Garden", "National")), "National_1");
  sc->is_indoor_arena = false;
  sc->pulloff_round = true;
  // A fresh pull would go indoors for about one draw in four, so a single outdoor result would
  // prove little; several in a row make a forgotten pull-off rule likely to show.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Track(Pull("PS_Rocky", "Pro Stock", "National")), "National_1") << "pulloff " << i;
}

TEST_F(PullSetUpTest, PulloffKeepsDayMoistureAndSkyAndDrawsNewOptima) {
  Controller* c = Pull("JD7280", "Super Stock", "County");
  EXPECT_EQ(sc->day_lm, c->day_lm) << "a fresh pull stores its draws";
  EXPECT_EQ(sc->track_is_wet, c->track_is_wet);
  EXPECT_EQ(c->night_lm, !c->day_lm);
  // Copied now because Reload replaces the controller.
  const bool day = c->day_lm, wet = c->track_is_wet;
  const std::string sky = c->skybox;
  const float psi = c->optimal_psi, weight = c->optimal_weight;
  EXPECT_FALSE(sky.empty());
  EXPECT_EQ(c->track_condition->text,
            wet ? "The track has high moisture." : "The track has low moisture.");
  // Moisture moves the range of the best pressure: 0 to 0.5 on a dry track, 0.5 to 1 on a wet one.
  const float low = wet ? 0.5f : 0;
  EXPECT_GE(psi, low);
  EXPECT_LE(psi, low + 0.5f);

  // The seed's next draws would change the day and the moisture: force the opposite, as if
  // the pull that led to the pulloff had had them, and see them kept.
  sc->day_lm = !day;
  sc->track_is_wet = !wet;
  // skybox_num is an index into the list for the chosen time of day, so it has to be picked from
  // the list that matches the day_lm just forced.
  const auto& skies = sc->day_lm ? c->day_skyboxes : c->night_skyboxes;
  sc->skybox_num = static_cast<int>(skies.size()) - 1;
  const std::string kept_sky = skies.back();
  sc->pulloff_round = true;
  c = Reload();
  EXPECT_TRUE(c->pulloff_round);
  EXPECT_EQ(c->day_lm, !day);
  EXPECT_EQ(c->night_lm, day);
  EXPECT_EQ(c->track_is_wet, !wet);
  EXPECT_EQ(c->skybox, kept_sky);
  const auto& lights = c->day_lm ? c->day_ambient_color : c->night_ambient_color;
  // Skies and ambient lights are parallel lists: the last sky must come with the last light.
  EXPECT_FLOAT_EQ(c->ambient_light.r, lights.back().r);
  // The moisture was flipped, so the new pressure lies in the other half of the range, and it can
  // equal the old one only at exactly 0.5.
  EXPECT_NE(c->optimal_psi, psi) << "the optimum pressure is drawn again";
  EXPECT_NE(c->optimal_weight, weight);
  const float new_low = c->track_is_wet ? 0.5f : 0;
  EXPECT_GE(c->optimal_psi, new_low);
  EXPECT_LE(c->optimal_psi, new_low + 0.5f);
}

TEST_F(PullSetUpTest, SkyAndLightOfTheDrawnSkyAndDirtTintedFromQuality1) {
  Controller* c = Pull("JD7280", "Super Stock", "County");
  EXPECT_FALSE(c->track_dirt_ps->activeSelf()) << "quality 0 shows no track dirt";
  // At quality 0 the colour is still untinted, which makes it the base for the product checked
  // below.
  const Color dirt = c->track_dirt_color_min;

  // The reload is needed for this to take effect, as the tint is applied during set-up.
  Prefs::SetInt("quality_level", 1);
  c = Reload();
  const auto& skies = c->night_lm ? c->night_skyboxes : c->day_skyboxes;
  const auto& lights = c->night_lm ? c->night_ambient_color : c->day_ambient_color;
  ASSERT_LT(static_cast<size_t>(sc->skybox_num), skies.size());
  EXPECT_EQ(c->skybox, skies[sc->skybox_num]);
  const Color light = lights[sc->skybox_num];
  EXPECT_FLOAT_EQ(c->ambient_light.g, light.g);
  EXPECT_TRUE(c->track_dirt_ps->activeSelf());
  // Each channel is multiplied by the same channel of the ambient light, so the dirt darkens along
  // with the drawn sky.
  EXPECT_FLOAT_EQ(c->track_dirt_color_min.r, dirt.r * light.r);
  EXPECT_FLOAT_EQ(c->track_dirt_color_min.b, dirt.b * light.b);
}

TEST_F(PullSetUpTest, OtherVehiclesOfTheClassParkUnlessThePulledNameContainsTheirId) {
  Controller* c = Pull("twd_tbucket_pw", "TWD Truck", "County");
  // "twd_tbucket_pw" contains "twd_tbucket", so pulling the longer name keeps both off the pit.
  // Pulled the other way round, the shorter name does not contain the longer id, which is why
  // three vehicles park below and only two here.
  EXPECT_EQ(Parked(c), (std::vector<std::string>{"MidnightGambler", "HogWild"}));
  c = Pull("twd_tbucket", "TWD Truck", "County");
  EXPECT_EQ(Parked(c), (std::vector<std::string>{"MidnightGambler", "HogWild", "twd_tbucket_pw"}));

  std::vector<Vector3> parked_at;
  for (size_t k = 0; k < c->spawned_vehicles.size(); ++k) {
    GameObject& parked = *c->spawned_vehicles[k];
    // Vehicles and spawn points are matched by index. Only x and z come from the spawn; the height
    // is set to 0.1.
    const Vector3 spawn = c->pit_spawns[k]->transform().position();
    const Vector3 at = parked.transform().position();
    EXPECT_FLOAT_EQ(at.x, spawn.x);
    EXPECT_FLOAT_EQ(at.z, spawn.z);
    EXPECT_NEAR(at.y, 0.1f, 1e-5f);
    // A parked vehicle is held still in three ways: its body ignores forces, and neither its
    // controller nor its dynamics runs.
    EXPECT_TRUE(parked.GetComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(parked.GetComponent<VehicleController>()->enabled());
    EXPECT_FALSE(parked.GetComponent<CarDynamics>()->enabled());
    parked_at.push_back(at);
  }
  c->psi->SetValue(c->optimal_psi);
  c->PullButton();
  // Sixty frames of a running pull give gravity or stray input time to show in the positions
  // compared below.
  app->RunFrames(60);
  for (size_t k = 0; k < c->spawned_vehicles.size(); ++k) {
    const Vector3 at = c->spawned_vehicles[k]->transform().position();
    EXPECT_FLOAT_EQ(at.x, parked_at[k].x);
    EXPECT_FLOAT_EQ(at.y, parked_at[k].y) << "a parked vehicle does not settle or roll";
    EXPECT_FLOAT_EQ(at.z, parked_at[k].z);
  }
}

TEST_F(PullSetUpTest, AVehicleThatCannotBeLoadedLeavesOnlyTheWayBackToTheGarage) {
  // Gives Ghost a folder that holds nothing, so its lookup succeeds and its load fails. The other
  // two ids have no loadable vehicle either, and all must end in the same state.
  sc->vehicle_resources.Set("Ghost", "Trucks/nowhere/");
  for (const char* id : {"NoSuchTruck", "Peterbilt379", "Ghost"}) {
    LogCapture log;
    Controller* c = Pull(id, "Super Semi", "County");
    // The extra frames would bring out an error that is logged again on each frame, which the
    // count of lines below expects to be exactly one.
    app->RunFrames(10);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->vehicle) << id;
    int lines = 0;
    for (const std::string& line : log.lines())
      if (line.find(id) != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1) << id;
    EXPECT_FALSE(log.Contains("no vehicle with a drivetrain")) << "reported once, by the set-up";
    EXPECT_TRUE(c->track_conditions_menu->activeSelf());
    EXPECT_NE(c->track_condition->text.find("garage"), std::string::npos);
    EXPECT_FALSE(c->pull_button->activeSelf());
    // Checks the whole chain of parents, not just the button's own switch: it is the only way on,
    // so it has to be really visible.
    ASSERT_TRUE(c->setup_garage_button->activeInHierarchy());
  }
  // Looks the controller up again, because the one in the loop is out of scope; this is the scene
  // of the last failed vehicle.
  FindController()->setup_garage_button->GetComponent<UIButton>()->Press();
  app->RunFrames(2);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Garage");
}

// Test mode pulls the vehicle placed in the scene and makes the app-wide object itself.
TEST(PullSetUpTestMode, PullsTheTaggedVehicleWithoutDriftAtFullGrip) {
  RegisterContent();
  Controller* c = nullptr;
  VehicleController* vc = nullptr;
  CarDynamics* cd = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    GameObject* object = scene.CreateGameObject("Controller");
    object->SetTag("Controller");
    c = object->AddComponent<Controller>();
    c->debug = true;
    c->use_touch_controls = true;
    c->throttle_slider = AddWidget<UISlider>(*object, "Throttle", {});
    c->clutch_slider = AddWidget<UISlider>(*object, "Clutch", {});
    GameObject* v = Instantiate(Resources::Load("Tractors/unlimited_modified/UM_v8"));
    v->SetTag("Vehicle");
    vc = v->GetComponent<VehicleController>();
    // Set before the first frame, as the controller's set-up reads them from the vehicle then: one
    // hides the clutch slider, the other is copied to the controller.
    vc->auto_clutch = true;
    vc->max_lateral_force = 0.7f;
    cd = v->GetComponent<CarDynamics>();
  });
  app.RunFrames(1);
  SceneController* sc = FindSceneController();
  ASSERT_NE(sc, nullptr);
  // Nobody chose anything here, so the id and class come from the tagged vehicle, and the level
  // falls to County.
  EXPECT_EQ(sc->vehicle_to_pull, "UM_v8");
  EXPECT_EQ(sc->competition_class, "Unlimited Modified");
  EXPECT_EQ(sc->competition_level, "County");
  EXPECT_FALSE(c->track_layout) << "test mode loads no track";
  EXPECT_EQ(c->num1, 0);
  EXPECT_FLOAT_EQ(c->max_lateral_force, 0.7f);
  EXPECT_TRUE(c->throttle_slider->gameObject().activeSelf());
  EXPECT_FALSE(c->clutch_slider->gameObject().activeSelf()) << "the automatic clutch needs none";
  c->PullButton();
  // Full grip is set directly and not worked out, so an exact comparison is right; the County
  // formula with ideal sliders would have given 0.89.
  EXPECT_EQ(cd->physicMaterials[3].grip, 1);
}

}  // namespace
}  // namespace fp
