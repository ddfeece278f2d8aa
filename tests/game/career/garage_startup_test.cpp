/*
 * Checks garage start-up from the display rules up to a whole headless app. The table tests call
 * the display and screen functions directly. GarageStartupTest runs real frames against a fake
 * server and a temporary data folder, so that the order of garage start, device id creation,
 * loading of saved values and requests shows in the results. The last tests run a bare
 * GarageController for pack lookup and build settings. Screen, Settings, Prefs and the current
 * ExpansionFiles are process-wide, so tests that change the screen or the pack finder put it back
 * before the next one runs.
 */
#include "content/game_settings.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/platform/app.h"
#include "engine/platform/cloud_save.h"
#include "engine/platform/expansion_files.h"
#include "engine/platform/http.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "engine/render/camera.h"
#include "engine/render/quality.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"

#include "../../support/fake_http_server.h"
#include "../../support/run_frames_until.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fp {
namespace {

using test::FakeHttpServer;

// Pins the edges of three height bands. Up to 720 rows the quality level is 0, from 721 to 1081
// nothing is changed, and from 1082 the level is 2 with a reduced resolution. The width plays no
// part in choosing the band.
TEST(GarageDisplaySetupTest, QualityAndResolutionFollowTheScreenHeight) {
  struct Case {
    int width, height;
    // Empty means the setup names no level, which differs from naming level 0.
    std::optional<int> quality;
    bool reduced;
    // Compared only when reduced is true; the zeros in the other rows are fillers.
    int reduced_width, reduced_height;
  };
  // The reduced width is scaled by 1080 / height and cut down to a whole number: for 1920 x 1082,
  // 1920 * 1080 / 1082 is about 1916.5, giving 1916.
  const Case cases[] = {
      {1280, 720, 0, false, 0, 0},
      {960, 540, 0, false, 0, 0},
      {1280, 721, std::nullopt, false, 0, 0},
      {1920, 1080, std::nullopt, false, 0, 0},
      {1920, 1081, std::nullopt, false, 0, 0},
      {1920, 1082, 2, true, 1916, 1080},
      {2560, 1440, 2, true, 1920, 1080},
      {3840, 2160, 2, true, 1920, 1080},
      // 1080 / 2131 in single precision times 2131 falls just short of 1080.
      {3788, 2131, 2, true, 1919, 1079},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const GarageDisplaySetup setup = DisplaySetupFor(c.width, c.height);
    EXPECT_EQ(setup.quality_level, c.quality);
    EXPECT_EQ(setup.reduce_resolution, c.reduced);
    if (c.reduced) {
      EXPECT_EQ(setup.width, c.reduced_width);
      EXPECT_EQ(setup.height, c.reduced_height);
    }
  }
}

// The rule as a tall screen meets it: the garage asks the screen for its resolution, and the
// scene is then drawn at 1080 rows (1079 on 2131), whatever the window mode.
TEST(GarageDisplaySetupTest, TallScreensGetTheirSceneDrawnAt1080Rows) {
  struct Case {
    int width, height;
    PixelSize drawn;
  };
  const Case cases[] = {
      {1280, 720, {1280, 720}},
      {1920, 1080, {1920, 1080}},
      {2560, 1440, {1920, 1080}},
      {3788, 2131, {1919, 1079}},
  };
  // Both window modes run over the same table, since the mode must neither alter the drawn size
  // nor be altered by setting a resolution.
  for (const bool full_screen : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                   (full_screen ? " full screen" : " windowed"));
      // The short screens never call SetResolution, so without this reset they would inherit the
      // last one. In the second pass 1920 x 1080 would start with the 1919 x 1079 left by the
      // final row of the first.
      Screen::ResetResolution();
      Screen::fullScreen = full_screen;
      const GarageDisplaySetup setup = DisplaySetupFor(c.width, c.height);
      if (setup.reduce_resolution)
        Screen::SetResolution(setup.width, setup.height, Screen::fullScreen);
      EXPECT_EQ(Screen::SceneSize(c.width, c.height), c.drawn);
      EXPECT_EQ(Screen::fullScreen, full_screen);
    }
  }
  // These are statics, so the last row's values would otherwise reach later tests in the same
  // process.
  Screen::ResetResolution();
  Screen::fullScreen = false;
}

// A resolution set once holds as the window changes: never more pixels than the window shows,
// the window's own shape with no more rows than asked when it is resized to another shape, the
// exact size while it fits.
TEST(ScreenResolutionTest, SceneSizeFollowsTheWindow) {
  struct Case {
    PixelSize resolution;  // 0 x 0: none set
    PixelSize window;
    PixelSize drawn;
  };
  // In the reshaped rows the window's width is scaled by 1080 over its height: 2560 * 1080 / 1600
  // = 1728 and 3440 * 1080 / 1440 = 2580. A 3440 x 1080 window keeps its full width although that
  // exceeds 1920, because its rows already fit. The minimised window yields 1 x 1, so the drawn
  // size never reaches zero.
  const Case cases[] = {
      {{0, 0}, {2560, 1440}, {2560, 1440}},
      {{1920, 1080}, {2560, 1440}, {1920, 1080}},
      {{1920, 1080}, {3840, 2160}, {1920, 1080}},
      {{1920, 1080}, {1920, 1080}, {1920, 1080}},
      {{1920, 1080}, {1280, 720}, {1280, 720}},    // a smaller window: its own pixels
      {{1920, 1080}, {2560, 1600}, {1728, 1080}},  // resized to 16:10: its shape, 1080 rows
      {{1920, 1080}, {3440, 1440}, {2580, 1080}},  // ultra-wide: the rows are what counts
      {{1920, 1080}, {3440, 1080}, {3440, 1080}},
      {{1920, 1080}, {0, 0}, {1, 1}},  // a minimised window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window.width) + "x" + std::to_string(c.window.height));
    Screen::SetResolution(c.resolution.width, c.resolution.height, false);
    EXPECT_EQ(Screen::SceneSize(c.window.width, c.window.height), c.drawn);
  }
  Screen::ResetResolution();
}

// The garage scene as the start-up sees it: a camera, the music player and the garage. Each
// load of "Garage" is one garage start; the first load of an app run on a fresh store is the
// installation's first run.
class GarageStartupTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X characters in place, so it needs a writable string, and dir_ can only
  // be taken from the pattern after the call.
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fullpull-startup-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Every request gets an empty answer at once. The tests look at which requests arrive, not at
    // what the replies do.
    server_ = std::make_unique<FakeHttpServer>(
        [](const FakeHttpServer::Request&) { return FakeHttpServer::Answer(""); });
    CloudSave::SetCurrent(nullptr);
    ExpansionFiles::SetCurrent(nullptr);
  }
  void TearDown() override {
    // The app goes before the server it talks to, and the folder is deleted last, when nothing is
    // left using it.
    app_.reset();
    server_.reset();
    Http::Reset();
    CloudSave::SetCurrent(nullptr);
    ExpansionFiles::SetCurrent(nullptr);
    QualitySettings::Reset();
    Screen::width = 1280;
    Screen::height = 720;
    Screen::fullScreen = false;
    Screen::ResetResolution();
    std::filesystem::remove_all(dir_);
  }

  // Starts a new app run on the same dir_ and server_. Calling it twice in a test therefore keeps
  // the saved store and the list of received requests, while the scenes, resources and app are
  // built afresh. No frame has run when it returns, so a test can still write Prefs before the
  // garage starts.
  void StartApp(int screen_width = 1280, int screen_height = 720) {
    app_.reset();
    SceneManager::Reset();
    Resources::Reset();
    RegisterSceneControllerTemplate();
    SceneManager::Register("Garage", [this](Scene& scene) {
      scene.CreateGameObject("Camera")->AddComponent<Camera>();
      GameObject* music_object = scene.CreateGameObject("GarageMusic");
      // The object stays inactive until playOnAwake and the clip are set, so the source is fully
      // set up when it becomes active.
      music_object->SetActive(false);
      auto* music = music_object->AddComponent<AudioSource>();
      // With this off, music heard in a test must have been started by the garage.
      music->playOnAwake = false;
      music->clip = std::make_shared<AudioClip>("test/music", std::vector<float>(100, 0.0f), 100);
      music_object->SetActive(true);
      auto* garage = scene.CreateGameObject("Garage")->AddComponent<GarageController>();
      garage->garage_music = music;
      garage->cloud_save_enabled = false;
      if (configure_garage_) configure_garage_(*garage);
    });
    AppOptions options;
    options.headless = true;
    options.seed = 1;
    options.data_dir = dir_;
    options.first_scene = "Garage";
    options.log_to_stderr = false;
    app_ = std::make_unique<App>(options);
    ASSERT_TRUE(app_->Init());
    // Taken after Init and changed before the first frame, so that the garage's requests go to the
    // fake server.
    Settings settings = Settings::Current();
    settings.Override("game_server_base_address", server_->base_address(), "test");
    Settings::SetCurrent(std::move(settings));
    // Set before the first frame, because the garage picks its quality and resolution from the
    // screen size when it starts.
    Screen::width = screen_width;
    Screen::height = screen_height;
  }

  // Looks the garage up anew on each call, since loading the scene again replaces the object and
  // leaves older pointers dangling.
  GarageController* Garage() {
    GameObject* object = GameObject::Find("Garage");
    return object ? object->GetComponent<GarageController>() : nullptr;
  }

  // Matches a part of the request target, so a path prefix or query string does not matter. It
  // counts from the fixture's set-up, across app restarts.
  int RequestsTo(std::string_view script) const {
    int count = 0;
    for (const FakeHttpServer::Request& request : server_->requests())
      count += request.target.find(script) != std::string::npos;
    return count;
  }

  bool RunFramesUntil(const std::function<bool()>& done) {
    return test::RunFramesUntil(*app_, done);
  }

  std::filesystem::path dir_;
  std::unique_ptr<FakeHttpServer> server_;
  std::unique_ptr<App> app_;
  std::function<void(GarageController&)> configure_garage_;
};

// The first garage starts before a device id exists and so sends nothing. The SceneController then
// stores the id, and the next garage start finds it.
TEST_F(GarageStartupTest, FirstRunMakesNoRequestAndTheNextGarageStartSubmitsAndFetches) {
  StartApp();
  app_->RunFrames(1);
  ASSERT_TRUE(Prefs::HasKey("device_id"));  // made by the SceneController, after the garage
  // The extra frames give a late request time to show up before the list is checked for being
  // empty.
  app_->RunFrames(30);
  EXPECT_TRUE(server_->requests().empty());

  SceneController* first = FindSceneController();
  ASSERT_NE(first, nullptr);
  SceneManager::LoadScene("Garage");  // back from a pull
  ASSERT_TRUE(RunFramesUntil([&] {
    return RequestsTo("draxmere_scores2.php") >= 1 && RequestsTo("draxmere_challenge2.php") >= 1;
  }));
  // The SceneController outlives the scene load: still one object, the same one, with gc now
  // pointing at the new garage.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("SceneController").size(), 1u);
  EXPECT_EQ(FindSceneController(), first);
  EXPECT_EQ(first->gc.get(), Garage());
}

// The device id in the store, not the number of garage loads in this run, marks the first run as
// over. The requests must come from the second run, as a first run sends none.
TEST_F(GarageStartupTest, ASecondAppRunSubmitsAndFetchesAtOnce) {
  StartApp();
  app_->RunFrames(2);
  ASSERT_TRUE(Prefs::HasKey("device_id"));
  StartApp();  // the same store, a new app run
  ASSERT_TRUE(RunFramesUntil([&] {
    return RequestsTo("draxmere_scores2.php") >= 1 && RequestsTo("draxmere_challenge2.php") >= 1;
  }));
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("SceneController").size(), 1u);
}

TEST_F(GarageStartupTest, RecordsAreBuiltBeforeTheSaveGameFillsThem) {
  StartApp();
  // This frame completes the first run; the values written next are read by the garage of the
  // second load.
  app_->RunFrames(1);
  Prefs::SetInt("player_money", 12345);
  Prefs::SetInt("MackSemi:is_owned", 1);
  Prefs::SetInt("MackSemi:fi_level_2", 4);
  Prefs::SetFloat("music_volume", 0.25f);
  Prefs::Save();
  SceneManager::LoadScene("Garage");
  app_->RunFrames(2);  // loaded at the end of the first, started in the second
  GarageController* garage = Garage();
  ASSERT_NE(garage, nullptr);
  ASSERT_NE(garage->sc, nullptr);
  EXPECT_EQ(garage->sc->gc.get(), garage);
  ASSERT_EQ(garage->vehicle_stats.size(), garage->sc->vehicle_resources.size());
  // Records follow the iteration order of vehicle_resources, so position i in one matches position
  // i in the other.
  size_t i = 0;
  for (const auto& [id, folder] : garage->sc->vehicle_resources)
    EXPECT_EQ(garage->vehicle_stats[i++].name, id);
  EXPECT_EQ(garage->player_money, 12345);
  ASSERT_NE(garage->GetVehicleStats("MackSemi"), nullptr);
  EXPECT_TRUE(garage->GetVehicleStats("MackSemi")->is_owned);
  EXPECT_EQ(garage->GetVehicleStats("MackSemi")->fi_level_2, 4);
  // An id without a record gives null, not a newly made entry.
  EXPECT_EQ(garage->GetVehicleStats("Peterbilt379"), nullptr);
  // The music plays at the volume just loaded.
  ASSERT_NE(garage->garage_music, nullptr);
  EXPECT_TRUE(garage->garage_music->isPlaying());
  EXPECT_FLOAT_EQ(garage->garage_music->volume, 0.25f);
}

TEST_F(GarageStartupTest, ANewPlayerStartsWithTheGaragesMoneyAndCanBuyACheapestVehicle) {
  StartApp();
  app_->RunFrames(1);
  GarageController* garage = Garage();
  ASSERT_NE(garage, nullptr);
  EXPECT_EQ(garage->player_money, garage->starting_money);
  // The class is chosen before buying; 0 is the result expected of a purchase that the starting
  // money covers.
  garage->chosen_class = "Garden";
  EXPECT_EQ(garage->PurchaseVehicle("garden_blue"), 0);
}

TEST_F(GarageStartupTest, TallScreensDrawAt1080RowsAndASavedQualityStillWins) {
  struct Case {
    int width, height;
    bool saved_low;
    int quality;
    int rows;  // 0: full resolution
  };
  // The 1080-row screen gets no level from the display setup and ends at 1. With a saved level of
  // 0, the 1440-row screen drops from 2 to 0 but keeps its 1080 rows.
  const Case cases[] = {
      {2560, 1440, false, 2, 1080},
      {2560, 1440, true, 0, 1080},  // reduced all the same
      {1280, 720, false, 0, 0},
      {1920, 1080, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + (c.saved_low ? " saved low" : ""));
    // Each case needs an empty store, or the quality saved by the second case would carry over
    // into the third and fourth.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Cases that expect 0 rows set no resolution themselves, so the 1080 of an earlier case has to
    // be cleared here.
    Screen::ResetResolution();
    StartApp(c.width, c.height);
    // Written between StartApp and the first frame, the only point where the store is open and the
    // garage has not yet read it.
    if (c.saved_low) {
      Prefs::SetInt("player_money", 1000);
      Prefs::SetInt("quality_level", 0);
      Prefs::Save();
    }
    app_->RunFrames(1);
    GarageController* garage = Garage();
    ASSERT_NE(garage, nullptr);
    EXPECT_EQ(garage->quality_level, c.quality);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), c.quality);
    EXPECT_EQ(garage->resolution_height, c.rows);
    // The screen's resolution, which every camera of every scene draws at; the garage's own
    // cameras keep their scale, and the window keeps its mode and size.
    EXPECT_EQ(Screen::resolutionHeight, c.rows);
    EXPECT_EQ(Screen::SceneSize(c.width, c.height).height, c.rows ? c.rows : c.height);
    const Camera* camera = GameObject::Find("Camera")->GetComponent<Camera>();
    EXPECT_FLOAT_EQ(camera->renderScale, 1.0f);
    EXPECT_FALSE(Screen::fullScreen);
    EXPECT_EQ(Screen::width, c.width);
    EXPECT_EQ(Screen::height, c.height);
    EXPECT_EQ(Application::targetFrameRate, 30);
    EXPECT_EQ(Screen::sleepTimeout, -1);
  }
}

// ------------------------------------------------------------ expansion files ----

class ExpansionFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "fullpull-obb-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // With nothing set, Current() still gives a finder that searches the folder on disk; most of
    // these tests use that one.
    ExpansionFiles::SetCurrent(nullptr);
  }
  void TearDown() override {
    ExpansionFiles::SetCurrent(nullptr);
    std::filesystem::remove_all(dir_);
  }
  void Touch(const std::string& name) { std::ofstream(dir_ / name) << "pack"; }

  std::filesystem::path dir_;
};

// Versions compare as numbers: 12 beats 3, though as text "3" would sort after "12". Each other
// entry breaks one rule: a patch prefix, a version that is no number, a missing package name, or a
// folder in place of a file.
TEST_F(ExpansionFilesTest, TheMainFileOfTheHighestVersionIsFound) {
  Touch("patch.9.com.fullpull.game.obb");
  Touch("main.3.com.fullpull.game.obb");
  Touch("main.12.com.fullpull.game.obb");
  Touch("main.x.com.fullpull.game.obb");
  Touch("main.20.obb");                                                         // no package name
  std::filesystem::create_directories(dir_ / "main.99.com.fullpull.game.obb");  // a folder
  const std::optional<std::string> found =
      ExpansionFiles::Current().MainExpansionFile(dir_.string());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(std::filesystem::path(*found).filename(), "main.12.com.fullpull.game.obb");
}

TEST_F(ExpansionFilesTest, CheckFindsThePackAndClearsTheFailure) {
  GarageController garage;
  garage.expPath = dir_.string();
  garage.obb_download_failed = true;
  garage.CheckOBBDownloadUpdate();
  EXPECT_FALSE(garage.mainPath.has_value());
  EXPECT_TRUE(garage.obb_download_failed);  // not found: the flag keeps its value

  Touch("main.1.com.fullpull.game.obb");
  // The second check on the same garage shows that the folder is read again, with no earlier miss
  // remembered.
  garage.CheckOBBDownloadUpdate();
  ASSERT_TRUE(garage.mainPath.has_value());
  EXPECT_EQ(*garage.mainPath, (dir_ / "main.1.com.fullpull.game.obb").string());
  EXPECT_FALSE(garage.obb_download_failed);
}

// An unset path and a folder that does not exist both end in an empty mainPath, without an error.
TEST_F(ExpansionFilesTest, NoFolderOrNoSettingFindsNothing) {
  for (const std::string& path : {std::string(), (dir_ / "missing").string()}) {
    GarageController garage;
    garage.expPath = path;
    garage.CheckOBBDownloadUpdate();
    EXPECT_FALSE(garage.mainPath.has_value()) << path;
  }
}

TEST_F(ExpansionFilesTest, RetryAsksTheDownloaderThenLooksAgain) {
  struct Downloader : ExpansionFiles {
    // Borrowed from the test body. ExpansionFiles owns the Downloader until TearDown, after the
    // vector is gone, so the destructor must not touch the log.
    std::vector<std::string>* log;
    explicit Downloader(std::vector<std::string>* calls) : log(calls) {}
    void RequestDownload(std::string_view path) override {
      log->push_back("fetch " + std::string(path));
    }
    std::optional<std::string> MainExpansionFile(std::string_view path) const override {
      // The method is const, but only the pointer is const here, so the shared log can still grow.
      // Having both calls write to one log is what makes their order visible.
      log->push_back("find " + std::string(path));
      return std::string(path) + "/main.2.pkg.obb";
    }
  };
  std::vector<std::string> calls;
  ExpansionFiles::SetCurrent(std::make_unique<Downloader>(&calls));
  GarageController garage;
  garage.expPath = "/packs";
  garage.obb_download_failed = true;
  // The path is passed on unchanged to both calls, and the stand-alone garage needs no scene or
  // app for it.
  garage.RetryDownload();
  EXPECT_EQ(calls, (std::vector<std::string>{"fetch /packs", "find /packs"}));
  EXPECT_EQ(garage.mainPath, "/packs/main.2.pkg.obb");
  EXPECT_FALSE(garage.obb_download_failed);
}

TEST(GarageBuildSettingsTest, TheStoreFlagSetsAtMostOneStore) {
  struct Case {
    const char* store;
    bool google, amazon, apple;
  };
  for (const Case& c : {Case{"google", true, false, false}, Case{"amazon", false, true, false},
                        Case{"apple", false, false, true}, Case{"none", false, false, false}}) {
    // The text goes through the real schema, so the test also covers the setting names, including
    // quistral under the links table.
    Settings settings = Settings::FromString(
        std::string("store = \"") + c.store +
            "\"\nexpansion_path = \"/opt/pack\"\n[links]\nquistral = \"https://q.example/\"\n",
        kGameSettingsSchema);
    // A new garage for each store, so a flag set by the previous case cannot hide one that fails
    // to be set or cleared.
    GarageController garage;
    garage.ApplyBuildSettings(settings);
    EXPECT_EQ(garage.is_google, c.google) << c.store;
    EXPECT_EQ(garage.is_amazon, c.amazon) << c.store;
    EXPECT_EQ(garage.is_apple, c.apple) << c.store;
    EXPECT_EQ(garage.expPath, "/opt/pack");
    EXPECT_EQ(garage.quistral_url, "https://q.example/");
  }
}

}  // namespace
}  // namespace fp
