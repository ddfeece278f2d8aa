/*
 * Runs a headless App over small stub scenes and checks how the one SceneController is made, kept
 * across scene loads, reached by cloud events and backed by Prefs. The fixture registers the
 * scenes and the controller's template, and each test then starts the app and steps its frames by
 * hand. GarageStub makes the controller when no object carries its tag, and its static fields pass
 * observations out to the test and a pull request in. Stored values are read either straight from
 * Prefs, which gives the state in memory, or after ReopenStore, which gives what reached the file.
 */
#include "game/career/scene_controller.h"

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/app.h"
#include "engine/platform/cloud_save.h"
#include "engine/platform/crypto.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

std::filesystem::path FreshDataDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fullpull-sc-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so pattern itself holds the real folder name afterwards.
  // On failure the test is marked failed and the unfilled pattern is returned.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temp folder";
  return pattern;
}

// Both the keys and the values of the tagged records have this form, the MD5 of the text followed
// by the suffix, so a test can work out the expected entry from plain text.
std::string Tag(const std::string& text) {
  return Md5Hex(text + Settings::Current().Text("tag_suffix"));
}

// The garage as far as SceneController is concerned: it looks the object up by its tag and
// makes it from the template when there is none, then asks whether the device has an
// identity yet. It can also start a pull the way the garage's pull button does.
struct GarageStub : Component {
  // Static because the scene builds the component itself and the tests hold no pointer to it. It
  // gains one entry for each Start and outlives scenes and apps, so SetUp has to clear it.
  static inline std::vector<bool> saw_device_id;
  static inline bool start_pull = false;
  void Start() override {
    if (!GameObject::FindWithTag("SceneController"))
      Instantiate(Resources::Load("SceneController"));
    // Read after the Instantiate above, yet still false on a first run, because the new
    // controller's own Start has not run by then.
    saw_device_id.push_back(Prefs::HasKey("device_id"));
  }
  void Update() override {
    if (!start_pull) return;
    // Cleared before the routine starts, so one request gives one pull and not another on each
    // later frame.
    start_pull = false;
    StartRoutine(FindSceneController()->SwitchScenePull());
  }
};

// A track-like scene component that asks for the SceneController every frame.
struct Asker : Component {
  void Update() override { FindSceneController(); }
};

// A signed-out, empty cloud service whose setters drop what they get. The Fire methods pass
// straight to the base class's notifications, so a test picks the moment an event arrives.
class FakeCloud : public CloudSave {
 public:
  bool IsSignedIn() const override { return false; }
  void SignIn() override {}
  void SignOut() override {}
  int GetInt(std::string_view) const override { return 0; }
  void SetInt(std::string_view, int) override {}
  bool GetBool(std::string_view) const override { return false; }
  void SetBool(std::string_view, bool) override {}
  std::optional<CloudValue> Find(std::string_view) const override { return std::nullopt; }
  void RequestSave() override {}
  void FireNewValues(const std::vector<std::string>& keys) { NotifyNewValues(keys); }
  void FireSignIn(bool signed_in) { NotifySignInChanged(signed_in); }
};

// Counts lines, not occurrences: a line holding the fragment twice adds one.
int LinesContaining(const LogCapture& log, std::string_view fragment) {
  return static_cast<int>(std::count_if(log.lines().begin(), log.lines().end(), [&](auto& line) {
    return line.find(fragment) != std::string::npos;
  }));
}

class SceneControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshDataDir();
    GarageStub::saw_device_id.clear();
    GarageStub::start_pull = false;
    SceneManager::Reset();
    SceneManager::Register("Garage", [](Scene& scene) {
      scene.CreateGameObject("Garage")->AddComponent<GarageStub>();
    });
    SceneManager::Register("Track2", [](Scene& scene) {
      scene.CreateGameObject("Controller")->AddComponent<Asker>();
    });
    SceneManager::Register(
        "Empty", [](Scene& scene) { scene.CreateGameObject("Asker")->AddComponent<Asker>(); });
    RegisterSceneControllerTemplate();
  }
  void TearDown() override {
    // The app goes first because it saves as it ends, and its folder must still be there for that.
    app_.reset();
    CloudSave::SetCurrent(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // A later call is a restart: the running app ends (and saves) before the next one starts.
  void StartApp(const std::string& first_scene = "Garage") {
    // Assigning alone would not do: make_unique would build the new App while the old one still
    // existed.
    app_.reset();
    AppOptions options;
    options.headless = true;
    options.seed = 1;
    options.data_dir = dir_;
    options.first_scene = first_scene;
    options.log_to_stderr = false;
    app_ = std::make_unique<App>(options);
    // A failed ASSERT returns from StartApp only; the calling test carries on.
    ASSERT_TRUE(app_->Init());
  }

  // What a save has put in the file, rather than what the store holds in memory.
  void ReopenStore() {
    // Close does not save. The play-time test depends on this, as its unsaved seconds must be gone
    // after reopening.
    Prefs::Close();
    Prefs::Open(dir_ / "prefs.db");
  }

  std::filesystem::path dir_;
  std::unique_ptr<App> app_;
};

TEST_F(SceneControllerTest, FirstRunSavesTheIdentityAndCareerRecordsAfterTheGarageStarted) {
  StartApp();
  app_->RunFrames(1);
  EXPECT_EQ(GarageStub::saw_device_id, std::vector<bool>{false})
      << "the garage's start-up runs before the new SceneController's";

  ReopenStore();
  const std::string device_id = Prefs::GetString("device_id");
  EXPECT_EQ(device_id.size(), 8u) << device_id;
  EXPECT_TRUE(std::all_of(device_id.begin(), device_id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  })) << device_id;
  // Tag uses the same suffix on both sides of the comparisons below, so a wrong suffix would not
  // show there. Its length is checked on its own first.
  ASSERT_EQ(Settings::Current().Text("tag_suffix").size(), 6u);
  const struct {
    std::string key;
    std::string value;
  } tags[] = {
      {Tag("total_points"), Tag("0")},   {Tag("total_points_valid"), Tag("1")},
      {Tag("feet_pulled"), Tag("0")},    {Tag("feet_pulled_valid"), Tag("1")},
      {Tag("total_pulls"), Tag("0")},    {Tag("avg_pull"), Tag("0")},
      {Tag("avg_pull_valid"), Tag("1")},
  };
  for (const auto& [key, value] : tags) EXPECT_EQ(Prefs::GetString(key), value) << key;
  // A default of -1 tells a stored integer 0 from a missing key or one of another type.
  for (const char* key : {"feet_pulled", "total_pulls", "avg_pull", "total_games_opened"})
    EXPECT_EQ(Prefs::GetInt(key, -1), 0) << key;
  EXPECT_EQ(Prefs::GetFloat("total_sec_played", -1), 0.0f);
}

TEST_F(SceneControllerTest, GamesOpenedCountsTheStartsAfterTheFirstAndKeepsTheRecords) {
  std::string first_device_id;
  for (int start = 1; start <= 4; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    StartApp();
    app_->RunFrames(1);
    // The first start leaves 0 and the fourth leaves 3.
    EXPECT_EQ(Prefs::GetInt("total_games_opened"), start - 1);
    if (start == 1) {
      first_device_id = Prefs::GetString("device_id");
      // Set in memory only; it reaches the next start because StartApp ends the running app, which
      // saves.
      Prefs::SetInt("feet_pulled", 120);  // as a pull would have left it
    }
    EXPECT_EQ(Prefs::GetString("device_id"), first_device_id);
    EXPECT_EQ(Prefs::GetInt("feet_pulled"), 120) << "the first-run records are made once";
  }
  EXPECT_EQ(GarageStub::saw_device_id, (std::vector<bool>{false, true, true, true}))
      << "from the second run on the garage finds the identity";
}

TEST_F(SceneControllerTest, PlayTimeIsBankedInStepsOfTenScaledSecondsWithoutASave) {
  StartApp();
  // 50 frames of 0.5 s make 25 s: ten is reached at frames 20 and 40, which banks 20 and leaves 5.
  // Reaching ten is enough; if it had to be passed, banking would come at 10.5 and leave 4.
  for (int frame = 0; frame < 50; ++frame) app_->RunFrame(0.5f);
  SceneController* sc = FindSceneController();
  ASSERT_NE(sc, nullptr);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("total_sec_played"), 20);
  EXPECT_FLOAT_EQ(sc->sec_played_timer, 5);

  // 9.9 + 0.4 = 10.3, so this frame banks another ten, 20 to 30, and the timer restarts from zero
  // instead of 0.3.
  sc->sec_played_timer = 9.9f;
  app_->RunFrame(0.4f);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("total_sec_played"), 30);
  EXPECT_EQ(sc->sec_played_timer, 0) << "the 0.3 s past ten are dropped";

  // Half speed turns the 0.5 s frame into 0.25 s of play time. The scale is global, so it is put
  // back right after the frame.
  Time::timeScale = 0.5f;
  app_->RunFrame(0.5f);
  Time::timeScale = 1;
  EXPECT_FLOAT_EQ(sc->sec_played_timer, 0.25f) << "slow motion counts less";

  // The first run saved a zero for this key. Reading 0 and not the default -1 shows that the key
  // is in the file and the 30 s in memory are not.
  ReopenStore();
  EXPECT_EQ(Prefs::GetFloat("total_sec_played", -1), 0.0f)
      << "the banked time waits for the next save of the store";
}

TEST_F(SceneControllerTest, ReturningToTheGarageReusesTheOneSceneController) {
  StartApp();
  app_->RunFrames(1);
  // Held as a Ref so that the check after the loads can tell whether the object still exists.
  Ref<SceneController> first = FindSceneController();
  ASSERT_TRUE(first);
  // A mark to recognise this instance by; it must still be there after the loads.
  first->vehicle_to_pull = "MackSemi";

  for (int round = 0; round < 2; ++round) {
    SceneManager::LoadScene("Track2");
    app_->RunFrames(2);
    SceneManager::LoadScene("Garage");
    app_->RunFrames(2);
  }
  // One start from StartApp and one for each of the two rounds.
  EXPECT_EQ(GarageStub::saw_device_id.size(), 3u) << "the garage started three times";
  // Counts the components on all objects, since a search by tag would miss a second controller on
  // an untagged object.
  int carriers = 0;
  for (const auto& object : World::Get().objects())
    carriers += static_cast<int>(object->GetComponents<SceneController>().size());
  EXPECT_EQ(carriers, 1);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("SceneController").size(), 1u);
  ASSERT_TRUE(first) << "it survived every load";
  EXPECT_EQ(FindSceneController(), first.get());
  EXPECT_EQ(first->vehicle_to_pull, "MackSemi");
  EXPECT_EQ(first->vehicle_resources.size(), 38u);
  EXPECT_EQ(first->vehicle_classes.size(), 39u);
}

TEST_F(SceneControllerTest, CatalogueMapsWalkInTableOrderAndOnlyModelsHaveFolders) {
  StartApp();
  app_->RunFrames(1);
  const SceneController* sc = FindSceneController();
  ASSERT_NE(sc, nullptr);

  std::vector<std::string> resource_ids, class_ids;
  for (const auto& [id, folder] : sc->vehicle_resources) resource_ids.push_back(id);
  for (const auto& [id, class_name] : sc->vehicle_classes) class_ids.push_back(id);
  std::vector<std::string> table_ids;
  for (const CatalogueVehicle& vehicle : VehicleCatalogue::Current().vehicles)
    table_ids.emplace_back(vehicle.id);
  // Compared before the erase below, because the classes cover the whole table, Peterbilt379
  // included.
  EXPECT_EQ(class_ids, table_ids);
  std::erase(table_ids, "Peterbilt379");
  EXPECT_EQ(resource_ids, table_ids);

  // An ASSERT, so that the indexing below is not reached with a shorter list.
  ASSERT_EQ(resource_ids.size(), 38u);
  EXPECT_EQ(resource_ids.front(), "DodgeRam");
  // The catalogue's order is the garage's list order: the Super Semi's list starts with
  // Peterbilt379, which has no folder, so KenworthK100 follows the three FWD trucks.
  EXPECT_EQ(resource_ids[13], "KenworthK100");
  EXPECT_EQ(resource_ids.back(), "garden_green");
  EXPECT_FALSE(sc->vehicle_resources.Contains("Peterbilt379"));
  ASSERT_NE(sc->vehicle_classes.Find("Peterbilt379"), nullptr);
  EXPECT_EQ(*sc->vehicle_classes.Find("Peterbilt379"), "Super Semi");
  // The stored folder ends in a slash, so folder and id join directly into the resource path.
  EXPECT_EQ(*sc->vehicle_resources.Find("MackSemi") + "MackSemi", "Trucks/super_semi/MackSemi");
  EXPECT_EQ(*sc->vehicle_classes.Find("LM_r3350"), "Limited Modified");
}

TEST_F(SceneControllerTest, SwitchScenePullWaitsAFrameThenClearsTheArenaAndLoadsTheTrack) {
  StartApp();
  app_->RunFrames(1);
  SceneController* sc = FindSceneController();
  ASSERT_NE(sc, nullptr);
  sc->is_indoor_arena = true;

  // The stub sees the flag in its next Update, so the first frame below starts the routine and the
  // second one finishes it.
  GarageStub::start_pull = true;
  app_->RunFrame(1.0f / 30);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Garage") << "the loading screen gets a frame";
  EXPECT_TRUE(sc->is_indoor_arena);

  app_->RunFrame(1.0f / 30);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Track2");
  EXPECT_FALSE(sc->is_indoor_arena);
  EXPECT_EQ(FindSceneController(), sc);
}

TEST_F(SceneControllerTest, AMissingSceneControllerIsLoggedOncePerSceneLoad) {
  // Made before the app starts, so lines from the very first frame count. It keeps collecting over
  // the reload, which is why the second count is 2 and not 1.
  LogCapture log;
  StartApp("Empty");
  app_->RunFrames(5);
  EXPECT_EQ(LinesContaining(log, "no object tagged SceneController in this scene"), 1);
  SceneManager::ReloadScene();
  app_->RunFrames(5);
  EXPECT_EQ(LinesContaining(log, "no object tagged SceneController in this scene"), 2);
}

TEST_F(SceneControllerTest, CloudEventsReachTheSceneControllerOnlyWhileItLives) {
  auto owned = std::make_unique<FakeCloud>();
  // Taken before ownership moves to CloudSave. It stays valid until TearDown replaces the service.
  FakeCloud* cloud = owned.get();
  // Installed before the app starts, so the controller made in the first frame meets this service.
  CloudSave::SetCurrent(std::move(owned));
  StartApp();
  app_->RunFrames(1);
  SceneController* sc = FindSceneController();
  ASSERT_NE(sc, nullptr);
  EXPECT_FALSE(sc->cloud_loaded);

  {
    LogCapture log;
    cloud->FireNewValues({"player_money", "Garden_points"});
    cloud->FireSignIn(true);
    cloud->FireSignIn(false);
    EXPECT_TRUE(sc->cloud_loaded);
    // Compares the whole log in order, so two changed keys in one event must give a single
    // CloudLoadDone.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"CloudLoadDone", "Cloud Signed In", "Cloud Signed Out"}));
  }

  app_.reset();
  // Starts after the app has ended, so lines logged during the shutdown do not count.
  LogCapture log;
  cloud->FireNewValues({"player_money"});
  cloud->FireSignIn(true);
  EXPECT_TRUE(log.lines().empty()) << "a destroyed SceneController is never called";
}

TEST_F(SceneControllerTest, ReplacingTheCloudServiceUnderALiveSubscriberIsHarmless) {
  CloudSave::SetCurrent(std::make_unique<FakeCloud>());
  StartApp();
  app_->RunFrames(1);
  // Destroys the fake while the controller is still subscribed. Current() must still return a
  // usable, signed-out service afterwards.
  CloudSave::SetCurrent(nullptr);
  EXPECT_FALSE(CloudSave::Current().IsSignedIn());
  app_->RunFrames(1);
  app_.reset();  // its subscriptions end after their service did
}

}  // namespace
}  // namespace fp
