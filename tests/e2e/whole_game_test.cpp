// The whole game as a new player plays it, through the garage's own buttons and against the
// reference game server: buy the cheapest vehicle, buy an upgrade, pick County, pull with the
// driver bot at the wheel (and pull off when one is called), go back to the garage, where the
// career goes to the server and the rank table shows the answer, quit, start again on the same
// data folder and find the preferences file, the garage, the server's record and the rank
// table as the pull and the purchases left them.
#include "content/garage_scene.h"
#include "content/scenes.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/crypto.h"
#include "engine/platform/http.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "engine/ui/widgets.h"
#include "game/bot/driver_bot.h"
#include "game/career/garage_controller.h"
#include "game/career/garage_menu_controller.h"
#include "game/career/scene_controller.h"
#include "game/common/format.h"
#include "game/pull/controller.h"
#include "server/server_store.h"

#include "support/server_process.h"
#include "support/test_app.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fp {
namespace {

constexpr float kFrame = 1.0f / 30;
constexpr int32_t kGardenPrice = 40000;             // $
constexpr int32_t kGardenFirstUpgrade = 111;        // $, 40000 x 1 / 360
constexpr int kOtherPlayers = 200;                  // already ranked when the player first starts
constexpr char kNotRankedYet[] = "Not ranked yet";  // the rank table before any answer

// The game of this run talks to `base_address`, as `--server` would make it.
void UseServer(const std::string& base_address) {
  Settings settings = Settings::Current();
  settings.Override("game_server_base_address", base_address, "--server");
  ASSERT_TRUE(settings.ok());
  Settings::SetCurrent(std::move(settings));
}

// The integrity tag of a text, computed here rather than by the game.
std::string Tag(std::string_view text) {
  return Md5Hex(std::string(text) + Settings::Current().Text("tag_suffix"));
}

// The text of the label named `name`, as the player reads it.
std::string LabelText(std::string_view name) {
  GameObject* object = GameObject::Find(name);
  UILabel* label = object ? object->GetComponent<UILabel>() : nullptr;
  return label ? label->text : "<no label " + std::string(name) + ">";
}

// What the rankings screen shows.
struct RankTable {
  std::string players, values, places;
  bool operator==(const RankTable&) const = default;
};
RankTable ReadRankTable() {
  return {LabelText("RankPlayers"), LabelText("RankValue"), LabelText("RankPos")};
}

// The player's hands: clicks on what is on screen, and a wait for what follows. With a bot at
// the wheel, the bot looks at every frame before it runs.
class Player {
 public:
  explicit Player(test::HeadlessApp& app) : app_(app) {}

  DriverBot* bot = nullptr;

  // Appended, so a click never throws away the input the bot has queued.
  void Click(std::string_view name, int frames = 12) {
    ASSERT_NE(GameObject::Find(name), nullptr) << name << " is not on screen";
    Input::AppendScript(InputScript().Click(Time::unscaledTimeAsDouble + 0.001, name));
    Frames(frames);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  bool Until(const std::function<bool()>& done, int max_frames) {
    for (int i = 0; i < max_frames && !done(); ++i) Frame();
    return done();
  }
  // For what waits on the server: frames go on, a millisecond apart, until `done` or until
  // the answer is plainly lost.
  bool UntilAnswered(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done() && std::chrono::steady_clock::now() < give_up) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  bool UntilNetworkQuiet() {
    return UntilAnswered([] { return Http::activeCount() == 0; });
  }
  // The garage of the scene loaded now, or nullptr.
  static GarageMenuController* Menu() {
    GameObject* menu = GameObject::Find("GarageMenu");
    return menu ? menu->GetComponent<GarageMenuController>() : nullptr;
  }
  static GarageController* Garage() {
    GarageMenuController* m = Menu();
    return m ? m->gc.get() : nullptr;
  }

 private:
  void Frame() {
    if (bot) bot->Tick();
    app_.RunFrame(kFrame);
  }
  test::HeadlessApp& app_;
};

bool InScene(std::string_view name) {
  return SceneManager::GetActiveScene().name() == name;
}

// The rank table is filled once the server's answer to this garage start has arrived.
bool RankTableFilled() {
  GarageMenuController* menu = Player::Menu();
  return menu && menu->rank_players && menu->rank_players->text != kNotRankedYet;
}

// The career totals the pulls of `distances` (ft) leave on a new installation: every pull adds
// its rounded distance to the feet, and one of 50 ft or more enters the truncated average.
struct CareerTotals {
  int32_t feet = 0, avg = 0, pulls = 0;
};
CareerTotals TotalsAfter(const std::vector<float>& distances) {
  CareerTotals t;
  for (float d : distances) {
    const auto rounded = static_cast<int32_t>(std::nearbyint(d));  // halves to even
    t.feet += rounded;
    if (d < 50) continue;
    t.avg = (rounded + t.avg * t.pulls) / (t.pulls + 1);
    ++t.pulls;
  }
  return t;
}

TEST(WholeGame, NewPlayerBuysUpgradesPullsWithTheBotIsRankedQuitsAndComesBack) {
  const auto data = test::MakeTempDir("whole_game");
  const auto server_dir = test::MakeTempDir("whole_game_server");
  const auto db = server_dir / "server.db";
  {
    std::string error;
    auto store = server::ServerStore::Open(db, {}, &error);
    ASSERT_TRUE(store) << error;
    ASSERT_EQ(store->SeedPlayers(kOtherPlayers, 7), kOtherPlayers);
  }
  test::ServerProcess server;
  ASSERT_TRUE(server.Start(db, ContentDir() / "settings.toml", server_dir / "server.log"))
      << server.log();

  int32_t money_left = 0, points_left = 0;
  std::vector<float> distances;  // ft, of every pull, pull-offs included
  RankTable first_run_ranks;
  {
    RegisterContent();
    test::HeadlessApp app([](Scene&) {}, 20261223, data);
    UseServer(server.BaseAddress());
    SceneManager::LoadScene("Garage");
    Player player(app);
    player.Frames(4);
    GarageController* gc = Player::Garage();
    ASSERT_NE(gc, nullptr);
    ASSERT_EQ(gc->player_money, kStartingMoney) << "a new player";

    // The cheapest vehicle and its first engine upgrade.
    player.Click("PlayButton");
    player.Click("TractorsToggle");
    player.Click("GardenToggle");
    player.Click("VehicleButton_garden_blue");
    player.Click("BuyButton");
    ASSERT_TRUE(gc->VehicleOwned("garden_blue"));
    EXPECT_EQ(gc->player_money, kStartingMoney - kGardenPrice);
    player.Click("UpgradesButton");
    player.Click("engine_button_1");
    EXPECT_EQ(gc->GetVehicleStats("garden_blue")->engine_level_1, 1);
    const int32_t money_before_pull = kStartingMoney - kGardenPrice - kGardenFirstUpgrade;
    EXPECT_EQ(gc->player_money, money_before_pull);
    EXPECT_EQ(Prefs::GetInt("player_money"), money_before_pull) << "every purchase saves";
    player.Click("UpgradesDoneButton");

    // County, through the loading screen to the track.
    player.Click("GoPullingButton");
    player.Click("CountyButton", 1);
    GarageMenuController* menu = Player::Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->arena_loading_screen->activeSelf()) << "the loading screen covers the garage";
    ASSERT_TRUE(player.Until([] { return InScene("Track2"); }, 10));
    SceneController* sc = FindSceneController();
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->vehicle_to_pull, "garden_blue");
    EXPECT_EQ(sc->competition_class, "Garden");
    EXPECT_EQ(sc->competition_level, "County");
    EXPECT_EQ(sc->upgrade_count, 1);

    // The bot drives the pull, and a pull-off whenever one is called; each track scene is a
    // new drive for it.
    DriverBotOptions bot_options;
    bot_options.skill = BotSkill::expert;
    bot_options.seed = 20261223;
    DriverBot bot(bot_options);
    player.bot = &bot;
    std::string shown_prize, shown_points;
    for (int round = 0; round < 4; ++round) {
      player.Frames(3);
      Controller* c = FindController();
      ASSERT_NE(c, nullptr);
      ASSERT_TRUE(player.Until([&] { return c->results_produced > 0; }, 30 * 120))
          << "round " << round << " ends with results";
      EXPECT_GT(c->pull_distance, 1) << "the tractor moved the sled";
      EXPECT_NE(bot.phase(), DriverBot::Phase::waiting) << "the bot drove this round";
      distances.push_back(c->pull_distance);
      player.Frames(2);
      // The player finds the pull's distance among the rows of the results.
      const std::string row = FormatF1(c->pull_distance) + " FT";
      EXPECT_TRUE(std::any_of(c->results.begin(), c->results.end(),
                              [&](const Ref<UILabel>& r) { return r && r->text.starts_with(row); }))
          << row << " is not among the results of round " << round;
      if (!sc->pulloff_round) {
        ASSERT_TRUE(c->payout && c->points);
        shown_prize = c->payout->text;
        shown_points = c->points->text;
        break;
      }
      player.Click("PulloffButton", 6);
    }
    ASSERT_FALSE(sc->pulloff_round);
    player.bot = nullptr;
    player.Click("GarageButton", 1);
    ASSERT_TRUE(player.Until([] { return InScene("Garage"); }, 10));
    player.Frames(15);

    // Back in the garage: the prize and the points are there, and so is the vehicle.
    gc = Player::Garage();
    menu = Player::Menu();
    ASSERT_NE(gc, nullptr);
    EXPECT_GT(gc->player_money, money_before_pull) << "the placing paid a prize";
    EXPECT_GT(gc->garden_points, 0) << "and class points";
    EXPECT_EQ(FormatMoney(gc->player_money - money_before_pull), shown_prize)
        << "the prize the results showed";
    EXPECT_EQ(FormatThousands(gc->garden_points), shown_points) << "the points they showed";
    EXPECT_EQ(menu->money_label->text, FormatMoney(gc->player_money)) << "the player sees it";
    EXPECT_EQ(gc->chosen_vehicle, "garden_blue") << "the pulled vehicle is chosen again";
    ASSERT_TRUE(gc->vehicle_on_display);
    EXPECT_EQ(gc->vehicle_on_display->name(), "garden_blue");
    EXPECT_NE(GameObject::Find("GoPullingButton"), nullptr) << "straight to the selected vehicle";
    player.Click("GoPullingButton");
    EXPECT_EQ(menu->class_points->text, "Class Points \n" + std::to_string(gc->garden_points));
    money_left = gc->player_money;
    points_left = gc->garden_points;

    // The return is a garage start of an installation with an identity: the career goes to
    // the server and its places come back into the rank table.
    ASSERT_TRUE(player.UntilAnswered(RankTableFilled)) << server.log();
    ASSERT_TRUE(player.UntilNetworkQuiet());
    const CareerTotals totals = TotalsAfter(distances);
    player.Click("LevelBackButton");
    player.Click("BackButton");
    player.Click("RanksButton");
    first_run_ranks = ReadRankTable();
    EXPECT_EQ(first_run_ranks.players, std::to_string(kOtherPlayers + 1) + " Ranked Players");
    EXPECT_EQ(first_run_ranks.values, std::to_string(points_left) + "\n" +
                                          std::to_string(totals.feet) + "\n" +
                                          std::to_string(totals.avg));
    player.Click("RanksBackButton");

    // Quit from the main menu.
    player.Click("QuitButton", 1);
    EXPECT_TRUE(Application::quitRequested);
  }
  Application::quitRequested = false;
  Input::Reset();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());

  // A new run on the same data folder.
  const CareerTotals totals = TotalsAfter(distances);
  std::string device_id;
  int64_t games_opened = 0, sec_played = 0;
  RankTable second_run_ranks;
  {
    RegisterContent();
    test::HeadlessApp app([](Scene&) {}, 99, data);

    // The preferences file as the first run left it, read before the garage loads.
    EXPECT_EQ(Prefs::GetInt("player_money"), money_left);
    EXPECT_EQ(Prefs::GetInt("Garden_points"), points_left);
    EXPECT_EQ(Prefs::GetInt("garden_blue:is_owned"), 1);
    EXPECT_EQ(Prefs::GetInt("garden_blue:engine_level_1"), 1);
    EXPECT_EQ(Prefs::GetInt("garden_blue:engine_level_2"), 0);
    EXPECT_EQ(Prefs::GetInt("garden_red:is_owned"), 0);
    EXPECT_EQ(Prefs::GetInt("feet_pulled"), totals.feet);
    EXPECT_EQ(Prefs::GetInt("avg_pull"), totals.avg);
    EXPECT_EQ(Prefs::GetInt("total_pulls"), totals.pulls);
    // Each total guarded by the tag of its value (the initial tag of "0" while a total has
    // never been entered), and every mark still valid.
    EXPECT_EQ(Prefs::GetString(Tag("feet_pulled")), Tag(std::to_string(totals.feet)));
    EXPECT_EQ(Prefs::GetString(Tag("avg_pull")),
              totals.pulls > 0 ? Tag(std::to_string(totals.avg)) : Tag("0"));
    EXPECT_EQ(Prefs::GetString(Tag("total_points")), Tag(std::to_string(points_left)))
        << "the twelve classes sum to the Garden points";
    for (const char* total : {"total_points_valid", "feet_pulled_valid", "avg_pull_valid"})
      EXPECT_EQ(Prefs::GetString(Tag(total)), Tag("1")) << total;
    device_id = Prefs::GetString("device_id");
    EXPECT_EQ(device_id.size(), 8u);
    games_opened = Prefs::GetInt("total_games_opened");
    sec_played = RoundToInt(Prefs::GetFloat("total_sec_played"));
    EXPECT_GT(sec_played, 0) << "the first run's play time was kept";

    UseServer(server.BaseAddress());
    SceneManager::LoadScene("Garage");
    Player player(app);
    player.Frames(4);
    GarageController* gc = Player::Garage();
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->player_money, money_left);
    EXPECT_EQ(gc->garden_points, points_left);
    EXPECT_TRUE(gc->VehicleOwned("garden_blue"));
    EXPECT_EQ(gc->GetVehicleStats("garden_blue")->engine_level_1, 1);
    EXPECT_EQ(Player::Menu()->money_label->text, FormatMoney(money_left));
    // The garage shows what the player owns.
    ASSERT_TRUE(gc->vehicle_on_display);
    EXPECT_EQ(gc->vehicle_on_display->name(), "garden_blue");

    // This start submits again, and the table of the new garage fills with the answer.
    ASSERT_TRUE(player.UntilAnswered(RankTableFilled)) << server.log();
    ASSERT_TRUE(player.UntilNetworkQuiet());
    player.Click("RanksButton");
    second_run_ranks = ReadRankTable();
    EXPECT_EQ(second_run_ranks, first_run_ranks) << "nobody else has submitted since";
    EXPECT_EQ(LabelText("DeviceIdLabel"), "Your ID: " + device_id);
    player.Click("RanksBackButton");

    player.Click("PlayButton");
    player.Click("TractorsToggle");
    player.Click("GardenToggle");
    EXPECT_EQ(GameObject::Find("garden_blue_purchase_label"), nullptr) << "owned: no marker";
    EXPECT_NE(GameObject::Find("garden_red_purchase_label"), nullptr);
  }
  Input::Reset();
  Http::Reset();  // no kept-alive connection holds the server's stop up

  // What the server stored, and the places it counts for the device, are what the player saw.
  ASSERT_EQ(server.Stop(), 0) << "the server stops cleanly\n" << server.log();
  std::string error;
  auto store = server::ServerStore::Open(db, {}, &error);
  ASSERT_TRUE(store) << error;
  const auto player = store->FindPlayer(device_id);
  ASSERT_TRUE(player) << "the device is stored under its id\n" << server.log();
  EXPECT_EQ(player->submissions, 2)
      << "the return from the pull and the second start; the very first start has no identity "
         "yet and stays offline";
  EXPECT_EQ(player->device_type, "Google");
  EXPECT_EQ(player->total_points, points_left);
  EXPECT_EQ(player->feet_pulled, totals.feet);
  EXPECT_EQ(player->avg_pull, totals.avg);
  EXPECT_EQ(player->total_games_opened, games_opened);
  EXPECT_EQ(player->total_sec_played, sec_played);
  const auto ranks = store->Ranks(device_id);
  ASSERT_TRUE(ranks);
  EXPECT_EQ(ranks->total_players, kOtherPlayers + 1);
  EXPECT_EQ(second_run_ranks.players, std::to_string(ranks->total_players) + " Ranked Players");
  EXPECT_EQ(second_run_ranks.places, std::to_string(ranks->total_points_rank) + "\n" +
                                         std::to_string(ranks->feet_pulled_rank) + "\n" +
                                         std::to_string(ranks->avg_pull_rank));
  for (int64_t place : {ranks->total_points_rank, ranks->feet_pulled_rank, ranks->avg_pull_rank}) {
    EXPECT_GE(place, 1);
    EXPECT_LE(place, kOtherPlayers + 1);
  }
  store.reset();

  std::error_code ec;
  if (!::testing::Test::HasFailure()) {
    std::filesystem::remove_all(data, ec);
    std::filesystem::remove_all(server_dir, ec);
  }
}

}  // namespace
}  // namespace fp
