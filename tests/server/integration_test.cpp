// The game's real online clients against the real fullpull-server executable: the server runs
// as a child process on a free loopback port with a database of its own, the game runs
// headless with its SceneController and GarageController, and both read the same keys.
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/platform/app.h"
#include "engine/platform/http.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"
#include "server/game_server.h"
#include "server/server_store.h"

#include "support/server_process.h"
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fp {
namespace {

using test::ReadFile;
using test::RunServerCommand;
using test::ServerProcess;

constexpr char kKey[] = "IntegrationKey_24bytes!!";
constexpr char kIv[] = "iv_8byte";
constexpr char kSuffix[] = "zqxjkv";

class GameAgainstServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fullpull-integration-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    db_ = dir_ / "server.db";
    settings_file_ = dir_ / "settings.toml";
    std::ofstream(settings_file_) << "store = \"google\"\n"
                                     "game_server_base_address = \"http://127.0.0.1:1/\"\n"
                                  << "tag_suffix = \"" << kSuffix << "\"\n"
                                  << "request_cipher_key = \"" << kKey << "\"\n"
                                  << "request_cipher_iv = \"" << kIv << "\"\n";
    // Two hundred others are already ranked.
    ASSERT_EQ(
        RunServerCommand({"seed", "--players", "200", "--db", db_.string()}, dir_ / "seed.txt"), 0)
        << ReadFile(dir_ / "seed.txt");
    ASSERT_TRUE(server_.Start(db_, settings_file_, dir_ / "server.log")) << server_.log();
    StartGame();
  }

  void TearDown() override {
    app_.reset();
    Http::Reset();
    EXPECT_EQ(server_.Stop(), 0) << "the server stops cleanly on SIGTERM\n" << server_.log();
    const std::string log = server_.log();
    EXPECT_EQ(log.find(kKey), std::string::npos);
    EXPECT_EQ(log.find(kIv), std::string::npos);
    std::filesystem::remove_all(dir_);
  }

  // The garage and the SceneController of a second app run, speaking to our server with the
  // keys of its settings file.
  void StartGame() {
    SceneManager::Reset();
    SceneManager::Register("Career", [](Scene& scene) {
      scene.CreateGameObject("Garage")->AddComponent<GarageController>();
      Instantiate(Resources::Load("SceneController"));
    });
    RegisterSceneControllerTemplate();
    AppOptions options;
    options.headless = true;
    options.seed = 1;
    options.data_dir = dir_ / "game";
    options.first_scene = "Career";
    options.log_to_stderr = false;
    app_ = std::make_unique<App>(options);
    ASSERT_TRUE(app_->Init());
    Settings settings = Settings::Current();
    settings.Override("game_server_base_address", BaseAddress(), "test");
    settings.Override("request_cipher_key", kKey, "test");
    settings.Override("request_cipher_iv", kIv, "test");
    settings.Override("tag_suffix", kSuffix, "test");
    ASSERT_TRUE(settings.ok());
    Settings::SetCurrent(std::move(settings));
    app_->RunFrames(1);
    sc_ = FindSceneController();
    ASSERT_NE(sc_, nullptr);
    ASSERT_TRUE(Prefs::HasKey("device_id"));
    GameObject* object = GameObject::Find("Garage");
    ASSERT_NE(object, nullptr);
    garage_ = object->GetComponent<GarageController>();
    garage_->is_google = true;
    garage_->sc = sc_;
    sc_->gc = garage_;
  }

  std::string BaseAddress() const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + "/";
  }

  // Starts `routine` on `owner` and runs frames until it, and whatever it started on the
  // SceneController, has ended. The bound only keeps a broken build from hanging the suite.
  void RunToEnd(Component* owner, Routine routine) {
    const RoutineId id = owner->StartRoutine(std::move(routine));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (owner->IsRoutineRunning(id) || sc_->routineCount() > 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the exchange never ended";
      app_->RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The server's record, read once the server has stopped. The game ends first, so that no
  // kept-alive connection holds the server's stop up.
  std::unique_ptr<server::ServerStore> StoppedServerStore() {
    app_.reset();
    Http::Reset();
    EXPECT_EQ(server_.Stop(), 0) << server_.log();
    std::string error;
    auto store = server::ServerStore::Open(db_, {}, &error);
    EXPECT_TRUE(store) << error;
    return store;
  }

  std::filesystem::path dir_, db_, settings_file_;
  ServerProcess server_;
  std::unique_ptr<App> app_;
  SceneController* sc_ = nullptr;
  GarageController* garage_ = nullptr;
};

TEST_F(GameAgainstServerTest, SubmissionIsAcceptedAndTheFetchedRanksAreTheServersOwn) {
  Prefs::SetInt("total_games_opened", 6);
  Prefs::SetFloat("total_sec_played", 730);
  Prefs::SetInt("Super Farm_points", 300);
  Prefs::SetInt("Garden_points", 45);
  Prefs::SetInt("Pro Stock_points", 1000);  // not part of the ranked total
  Prefs::SetInt("feet_pulled", 9000);
  Prefs::SetInt("avg_pull", 250);
  int rank_table_updates = 0;
  garage_->update_rank_table = [&] { ++rank_table_updates; };
  RunToEnd(garage_, sc_->SubmitRanking());

  EXPECT_EQ(Prefs::GetInt("total_players"), 201);
  EXPECT_EQ(rank_table_updates, 1);
  const std::string device_id = Prefs::GetString("device_id");
  const int stored_ranks[] = {Prefs::GetInt("total_points_rank"), Prefs::GetInt("feet_pulled_rank"),
                              Prefs::GetInt("avg_pull_rank")};

  auto store = StoppedServerStore();
  ASSERT_TRUE(store);
  const auto player = store->FindPlayer(device_id);
  ASSERT_TRUE(player) << "the device is stored under its id";
  EXPECT_EQ(player->device_type, "Google");
  EXPECT_EQ(player->total_games_opened, 6);
  EXPECT_EQ(player->total_sec_played, 730);
  EXPECT_EQ(player->total_points, 345);
  EXPECT_EQ(player->feet_pulled, 9000);
  EXPECT_EQ(player->avg_pull, 250);
  const auto ranks = store->Ranks(device_id);
  ASSERT_TRUE(ranks);
  EXPECT_EQ(stored_ranks[0], ranks->total_points_rank);
  EXPECT_EQ(stored_ranks[1], ranks->feet_pulled_rank);
  EXPECT_EQ(stored_ranks[2], ranks->avg_pull_rank);
  for (int rank : stored_ranks) {
    EXPECT_GE(rank, 1);
    EXPECT_LE(rank, 201);
  }
}

TEST_F(GameAgainstServerTest, ChallengesArriveAreBeatenAfterAPullAndAreReportedAndPruned) {
  // The publisher adds two challenges while the server runs.
  for (const auto& [vehicle_class, level, feet] :
       {std::tuple{"Super Farm", "State", "310"}, std::tuple{"Garden", "County", "150"}}) {
    ASSERT_EQ(RunServerCommand({"challenge", "add", "--class", vehicle_class, "--level", level,
                                "--feet", feet, "--db", db_.string()},
                               dir_ / "add.txt"),
              0)
        << ReadFile(dir_ / "add.txt");
  }
  std::vector<std::string> messages;
  garage_->show_message = [&](std::string_view text, float) { messages.emplace_back(text); };

  RunToEnd(garage_, garage_->UpdateChallenges());
  EXPECT_EQ(Prefs::GetString("challenge_ids"), "1|2");
  EXPECT_EQ(Prefs::GetString("challenge_1"), "Super Farm|State|310");
  EXPECT_EQ(Prefs::GetString("challenge_2"), "Garden|County|150");
  EXPECT_EQ(messages, std::vector<std::string>{"New Challenge Received!"});

  // A pull of 312 ft in the class and level of challenge 1, as the track scene checks it.
  sc_->RebuildChallenges();
  EXPECT_TRUE(sc_->CheckChallenge("Super Farm", "State", 312));
  EXPECT_EQ(Prefs::GetString("challenge_ids"), "2");
  EXPECT_EQ(Prefs::GetString("challenge_completed_ids"), "1");
  Prefs::Save();

  // The next garage start reports it; the server stops listing it and the device forgets it.
  RunToEnd(garage_, garage_->UpdateChallenges());
  EXPECT_EQ(Prefs::GetString("challenge_ids"), "2");
  EXPECT_EQ(Prefs::GetString("challenge_completed_ids"), "");
  EXPECT_FALSE(Prefs::HasKey("challenge_1"));

  // The results screen's link, enciphered by the game, sets a challenge for everyone else.
  const std::string device_id = Prefs::GetString("device_id");
  httplib::Client browser("127.0.0.1", server_.port());
  auto page = browser.Get(std::string(server::kChallengePath) +
                          "?action=SubmitChallenge&device_id=" + sc_->EC(device_id) +
                          "&vehicle_class=Super_Stock&comp_level=Grand_National&feet_pulled=98");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200) << page->body;
  auto view = browser.Get(std::string(server::kChallengePath) +
                          "?action=ViewChallenges&device_id=" + sc_->EC(device_id));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->status, 200);
  EXPECT_NE(view->body.find("Super Stock"), std::string::npos) << "listed as set by this device";

  auto store = StoppedServerStore();
  ASSERT_TRUE(store);
  const auto beaten = store->CompletedChallenges(device_id, 10);
  ASSERT_TRUE(beaten);
  ASSERT_EQ(beaten->size(), 1u);
  EXPECT_EQ(beaten->front().id, 1);
  const auto others = store->OpenChallenges("00000000");
  ASSERT_TRUE(others);
  ASSERT_EQ(others->size(), 3u);
  EXPECT_EQ(others->back().vehicle_class, "Super Stock");
  EXPECT_EQ(others->back().comp_level, "Grand National");
  EXPECT_EQ(others->back().feet_pulled, 98);
  EXPECT_EQ(others->back().created_by, device_id);
}

}  // namespace
}  // namespace fp
