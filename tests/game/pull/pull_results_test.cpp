/*
 * Checks what a pull's results step shows, pays and stores: the six-row table, the choice between
 * a final result and a pull-off, the prize, the career totals with their tags, and the opponents'
 * random draws. The fixture builds the app-wide object and a disabled controller by hand; Pull
 * queues opponent distances, moves the sled and calls PullingResults, after which a test reads
 * labels, flags and Prefs. Whatever outlives one controller sits in the SceneController
 * (pulloff_round, place_results) or in Prefs, so a pull-off is played by making a second
 * controller on the same sc. Table tests call SetUp again for each case, because a result changes
 * both of these stores.
 */
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/platform/crypto.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "engine/ui/widgets.h"
#include "game/career/scene_controller.h"
#include "game/common/format.h"
#include "game/common/units.h"
#include "game/pull/controller.h"
#include "game/pull/rivals.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace fp {
namespace {

// One function makes both sides of a stored tag: Tag("feet_pulled") is the key and Tag("120") the
// value expected under it. The suffix is read from the settings at each call, so a tag matches
// only while the settings stay the same.
std::string Tag(const std::string& text) {
  return Md5Hex(text + Settings::Current().Text("tag_suffix"));
}

// The smallest sled position whose distance in feet reaches `feet`, so that 300.0 ft is
// really 300 ft or more after the float conversion.
float SledZForFeet(float feet) {
  // The conversion to metres can round down, so that converting back gives slightly under `feet`.
  // The loop then climbs one representable float at a time until the round trip reaches it, which
  // keeps a 300 ft test on the pull-off side of the threshold.
  float z = FeetToMetres(feet);
  while (MetresToFeet(z) < feet) z = std::nextafter(z, 1e9f);
  return z;
}

// A results screen and the app-wide object after their first frame, on a fresh
// installation (the first-run tags of 0 are in the store). The controller is disabled: its
// set-up and per-frame step belong to other tests, and PullingResults is called by hand.
// Opponents come from `draws` in order, never from the random source, unless a test clears
// opponent_draw.
class PullResultsTest : public ::testing::Test {
 protected:
  // Table tests also call this directly, so it has to undo an earlier call and not just start from
  // nothing. `draws` needs no clearing here because Pull replaces the whole queue.
  void SetUp() override {
    app.reset();  // the old app must be gone before the new one starts
    multipliers_seen.clear();
    app = std::make_unique<test::HeadlessApp>([this](Scene& scene) {
      GameObject* object = scene.CreateGameObject("SceneController");
      object->SetTag("SceneController");
      sc = object->AddComponent<SceneController>();
      sc->competition_class = "Work Stock Truck";
      sc->competition_level = "County";
    });
    app->RunFrames(1);
    // Comes last because MakeController reads sc, which the scene callback above assigns, and
    // needs an active scene to build in.
    c = MakeController();
  }

  // The controller of a freshly loaded track scene, as a pull-off reload would make it.
  Controller* MakeController() {
    // An earlier controller is not removed, so a pull-off test has two in one scene. They don't
    // disturb each other, as both are disabled and a test addresses each by its pointer.
    Scene& scene = SceneManager::GetActiveScene();
    GameObject* object = scene.CreateGameObject("Controller");
    Controller* controller = object->AddComponent<Controller>();
    controller->SetEnabled(false);
    controller->sc = sc;
    // The controller's own set-up does not run here, so the flag is carried over by hand. When it
    // is true, PullingResults draws one opponent and takes the other four distances from
    // sc->place_results.
    controller->pulloff_round = sc->pulloff_round;
    controller->sled = scene.CreateGameObject("Sled");
    // The interface, payout and points start shown, the results menu and the buttons hidden. A
    // test can therefore see PullingResults switch them, for example the payout going off when a
    // pull-off is called.
    auto part = [&](const char* name, bool shown) {
      GameObject* part_object = scene.CreateGameObject(name, &object->transform());
      part_object->SetActive(shown);
      return part_object;
    };
    controller->pulling_interface = part("PullingInterface", true);
    controller->pull_results_menu = part("PullResultsMenu", false);
    for (size_t i = 0; i < controller->results.size(); ++i)
      controller->results[i] = part("Row", true)->AddComponent<UILabel>();
    controller->payout = part("Payout", true)->AddComponent<UILabel>();
    controller->points = part("Points", true)->AddComponent<UILabel>();
    controller->pulloff_button = part("PulloffButton", false);
    controller->pull_again_button = part("PullAgainButton", false);
    controller->garage_button = part("GarageButton", false);
    controller->challenge_button = part("ChallengeButton", false);
    controller->BeatChallengeLabel = part("BeatChallengeLabel", false);
    // Base money goes by class, points and opponent strength by level. Just the classes and levels
    // that the fixture's pulls use are filled in; a test pulling in another one has to add it
    // here.
    controller->payout_values = {{"Work Stock Truck", 150}, {"Super Semi", 350}};
    controller->point_values = {{"County", 5}, {"Grand National", 80}};
    controller->difficulty_multipliers = {{"County", 1.0f}, {"Grand National", 1.5f}};
    // Records the multiplier it is given, then hands out the next queued distance. EXPECT does not
    // leave the function, so an empty queue marks the test as failed and returns 0, and the
    // results step can still finish.
    controller->opponent_draw = [this](float multiplier) {
      multipliers_seen.push_back(multiplier);
      EXPECT_FALSE(draws.empty()) << "more opponents drawn than the test gave";
      if (draws.empty()) return 0.0f;
      const float feet = draws.front();
      draws.pop_front();
      return feet;
    };
    return controller;
  }

  // Give five opponents for a regular pull and one for a pull-off. Too few fails in opponent_draw;
  // the order given is the order drawn, not the order of the table.
  void Pull(Controller* controller, float feet, std::deque<float> opponents) {
    draws = std::move(opponents);
    controller->sled->transform().SetPosition({0, 0, SledZForFeet(feet)});
    controller->PullingResults();
  }

  std::vector<std::string> Rows(const Controller* controller) const {
    std::vector<std::string> rows;
    for (const Ref<UILabel>& label : controller->results) rows.push_back(label->text);
    return rows;
  }
  // 1-based rows shown in the player's colours, blue text on a white outline.
  std::vector<int> PlayerRows(const Controller* controller) const {
    std::vector<int> rows;
    for (size_t i = 0; i < controller->results.size(); ++i) {
      // Text and outline colours are kept in two places, the label's style and
      // results_effect_colors, and have to agree row by row. Exact comparison works because each
      // channel is plain 0 or 1.
      const Color text = controller->results[i]->style.color;
      const Color effect = controller->results_effect_colors[i];
      const bool blue = text.r == 0 && text.g == 0 && text.b == 1;
      const bool white = text.r == 1 && text.g == 1 && text.b == 1;
      const bool white_effect = effect.r == 1 && effect.g == 1 && effect.b == 1;
      const bool black_effect = effect.r == 0 && effect.g == 0 && effect.b == 0;
      if (blue && white_effect) {
        rows.push_back(static_cast<int>(i) + 1);
      } else {
        // A row with only half of the player's colouring, such as blue text on a black outline,
        // fails here and is not quietly counted as an opponent's.
        EXPECT_TRUE(white && black_effect) << "row " << i + 1 << " has neither colouring";
      }
    }
    return rows;
  }
  // Looks at the object's own switch, so a button under a hidden parent still counts as shown.
  static bool Shown(const Ref<GameObject>& object) { return object->activeSelf(); }
  static bool Shown(const Ref<UILabel>& label) { return label->gameObject().activeSelf(); }

  std::unique_ptr<test::HeadlessApp> app;
  // Both point into the app's scene, which owns the components. Another SetUp replaces the app, so
  // copies of these pointers taken before it must not be used afterwards.
  SceneController* sc = nullptr;
  Controller* c = nullptr;
  std::deque<float> draws;
  // Grows over all pulls since SetUp; a test that counts the draws of a second pull clears it
  // first.
  std::vector<float> multipliers_seen;
};

// A pull-off takes the player and at least one opponent at 300 ft or more. In the first case two
// opponents are past 300 but the player has 299.9, so the result is final with the player third;
// in the second the player is past 300 alone and wins; only the third case meets both conditions.
TEST_F(PullResultsTest, TableRanksThePulloffListFirstAndCallsAPulloffOnlyWhenSomeoneElseIsPast300) {
  struct Case {
    const char* what;
    float player;
    std::deque<float> opponents;
    std::vector<std::string> rows;
    int player_row;
    bool pulloff;
    // nullptr means that the text is not compared, as the payout label is hidden while a pull-off
    // is pending.
    const char* payout;
  };
  const Case cases[] = {
      {"299.9 ft is third behind two pulloff rows",
       299.9f,
       {310, 120, 305, 200, 150},
       {"310.0 FT PULLOFF", "305.0 FT PULLOFF", "299.9 FT", "200.0 FT", "150.0 FT", "120.0 FT"},
       3,
       false,
       "$87"},  // 150 / sqrt(3)
      {"300.0 ft alone past 300 wins outright",
       300.0f,
       {299.9f, 10, 250, 0, 100},
       {"300.0 FT PULLOFF", "299.9 FT", "250.0 FT", "100.0 FT", "10.0 FT", "0.0 FT"},
       1,
       false,
       "$150"},
      {"305 ft with one opponent at 312 ft pulls off",
       305.0f,
       {250, 312, 200, 150, 100},
       {"312.0 FT PULLOFF", "305.0 FT PULLOFF", "250.0 FT", "200.0 FT", "150.0 FT", "100.0 FT"},
       2,
       true,
       nullptr},
  };
  for (const Case& k : cases) {
    // The framework has already run SetUp once; running it again gives each case an empty store
    // and a clear pulloff_round.
    SetUp();
    Pull(c, k.player, k.opponents);
    EXPECT_EQ(Rows(c), k.rows) << k.what;
    // Comparing with a list of one also proves that no second row wears the player's colours.
    EXPECT_EQ(PlayerRows(c), std::vector<int>{k.player_row}) << k.what;
    // The controller's flag ends with its scene, while the one in sc is what the next controller
    // starts from, so both must be set.
    EXPECT_EQ(c->pulloff_round, k.pulloff) << k.what;
    EXPECT_EQ(sc->pulloff_round, k.pulloff) << k.what;
    EXPECT_EQ(Shown(c->pulloff_button), k.pulloff) << k.what;
    EXPECT_EQ(Shown(c->pull_again_button), !k.pulloff) << k.what;
    EXPECT_EQ(Shown(c->garage_button), !k.pulloff) << k.what;
    EXPECT_EQ(Shown(c->payout), !k.pulloff) << k.what;
    EXPECT_EQ(Shown(c->points), !k.pulloff) << k.what;
    if (k.payout) {
      EXPECT_EQ(c->payout->text, k.payout) << k.what;
    }
    EXPECT_FALSE(Shown(c->pulling_interface)) << k.what;
    EXPECT_TRUE(Shown(c->pull_results_menu)) << k.what;
    EXPECT_EQ(multipliers_seen, std::vector<float>(5, 1.0f)) << k.what << ": County opponents";
  }
}

// First pull: 305 ft against 312 ft and four shorter opponents (250, 200, 150, 100). The
// pull-off then draws one opponent again and the four shorter distances stay below.
TEST_F(PullResultsTest, PulloffKeepsTheShorterRowsAndItsOwnOrderDecidesThePrize) {
  struct Case {
    const char* what;
    float player;
    float opponent;
    std::vector<std::string> top_rows;
    const char* payout;
    const char* points;
  };
  const Case cases[] = {
      {"losing the pull-off is second",
       309,
       318,
       {"318.0 FT PULLOFF", "309.0 FT PULLOFF"},
       "$106",
       "4"},
      {"winning it is first", 321, 310, {"321.0 FT PULLOFF", "310.0 FT PULLOFF"}, "$150", "5"},
  };
  for (const Case& k : cases) {
    SetUp();
    // A known sum, so that "nothing paid yet" shows as exactly 1000 after the first pull.
    Prefs::SetInt("player_money", 1000);
    // A challenge is an id in the list plus a record of class, level and feet. The app has already
    // started by now, so RebuildChallenges is needed to take these entries in.
    Prefs::SetString("challenge_ids", "9");
    Prefs::SetString("challenge_9", "Work Stock Truck|County|300");
    sc->RebuildChallenges();

    Pull(c, 305, {250, 312, 200, 150, 100});
    ASSERT_TRUE(sc->pulloff_round) << k.what;
    // The kept list leaves out the player's 305 and the 312 of the opponent who pulls again; these
    // two distances are replaced in the pull-off.
    EXPECT_EQ(sc->place_results, (std::vector<float>{250, 200, 150, 100})) << k.what;
    EXPECT_EQ(Prefs::GetInt("player_money"), 1000) << k.what << ": nothing paid yet";
    EXPECT_EQ(Prefs::GetInt("Work Stock Truck_points"), 0) << k.what;
    // The first pull's 305 ft would already beat the 300 ft of challenge 9, so the untouched list
    // shows that challenges are judged on a final result only.
    EXPECT_EQ(Prefs::GetString("challenge_ids"), "9") << k.what << ": challenges wait";
    EXPECT_FALSE(Shown(c->BeatChallengeLabel)) << k.what;

    Controller* pulloff = MakeController();
    ASSERT_TRUE(pulloff->pulloff_round);
    // The first pull left five entries, which would hide how many opponents the pull-off draws.
    multipliers_seen.clear();
    Pull(pulloff, k.player, {k.opponent});
    EXPECT_EQ(multipliers_seen.size(), 1u) << k.what << ": one opponent pulls again";
    std::vector<std::string> rows = k.top_rows;
    for (const char* row : {"250.0 FT", "200.0 FT", "150.0 FT", "100.0 FT"}) rows.push_back(row);
    EXPECT_EQ(Rows(pulloff), rows) << k.what;
    // Second place pays 150 / sqrt(2) = 106.07, shown as $106, and 5 / sqrt(2) = 3.54 points,
    // shown as 4. The kept rows never come between the two who pull off.
    EXPECT_EQ(pulloff->payout->text, k.payout) << k.what;
    EXPECT_EQ(pulloff->points->text, k.points) << k.what;
    EXPECT_FALSE(sc->pulloff_round) << k.what << ": a pull-off never leads to another";
    EXPECT_TRUE(sc->place_results.empty()) << k.what;
    EXPECT_FALSE(Shown(pulloff->pulloff_button)) << k.what;
    EXPECT_TRUE(Shown(pulloff->challenge_button)) << k.what;
    // 309 and 321 ft both beat the challenge, so it counts even when the pull-off is lost.
    EXPECT_TRUE(Shown(pulloff->BeatChallengeLabel)) << k.what << ": 300 ft beats challenge 9";
  }
}

// Each row names who pulled it: YOU on the player's row, a rival of the class on the others,
// with the distance texts unchanged; a pull-off keeps its rivals; the card says why it ended.
TEST_F(PullResultsTest, RowsNameTheRivalsAndThePlayerAndTheCardSaysWhyThePullEnded) {
  // Six rivals for five opponents, so every opponent row can get a different one. Both controllers
  // share this roster.
  auto roster = std::make_shared<RivalRoster>();
  for (int i = 0; i < 6; ++i)
    roster->by_class["Work Stock Truck"].push_back(
        {"Driver " + std::to_string(i), "Town " + std::to_string(i), "Truck " + std::to_string(i)});
  // The driver's name ends at the first comma of the row text. A text without a comma comes back
  // whole, since substr takes everything when find returns npos.
  const auto name_of = [](const std::string& row_text) {
    return row_text.substr(0, row_text.find(','));
  };
  // Adds the optional widgets that MakeController leaves out, so it has to run on each new
  // controller before its Pull. The message starts hidden, which stands for a pull that ended
  // without an engine message.
  const auto Dress = [&](Controller* controller) {
    controller->rival_roster = roster;
    for (size_t i = 0; i < controller->results_names.size(); ++i)
      controller->results_names[i] = controller->results[i]->gameObject().AddComponent<UILabel>();
    GameObject* reason = SceneManager::GetActiveScene().CreateGameObject("EndReason");
    controller->end_reason = reason->AddComponent<UILabel>();
    GameObject* message = SceneManager::GetActiveScene().CreateGameObject("Message");
    controller->message_label = message->AddComponent<UILabel>();
    message->SetActive(false);
  };
  const auto Names = [&](const Controller* controller) {
    std::vector<std::string> names;
    for (const Ref<UILabel>& label : controller->results_names) names.push_back(label->text);
    return names;
  };

  Dress(c);
  c->oob = true;
  Pull(c, 305, {250, 312, 200, 150, 100});
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"312.0 FT PULLOFF", "305.0 FT PULLOFF", "250.0 FT",
                                               "200.0 FT", "150.0 FT", "100.0 FT"}))
      << "the distance texts stay as they were";
  std::vector<std::string> names = Names(c);
  EXPECT_EQ(names[1], "YOU");
  std::set<std::string> rivals;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i == 1) continue;
    EXPECT_NE(names[i].find("Driver "), std::string::npos) << "row " << i + 1 << ": " << names[i];
    EXPECT_NE(names[i].find("\nTruck "), std::string::npos) << "the vehicle under the driver";
    // Only the driver's name goes into the set, so its size counts different drivers and not
    // merely different texts.
    rivals.insert(name_of(names[i]));
  }
  EXPECT_EQ(rivals.size(), 5u) << "five different rivals";
  EXPECT_EQ(c->end_reason->text, "Ended out of bounds");

  // The pull-off: the four kept rows keep their drivers, and the one who pulls again is the
  // rival who was past 300 ft.
  Controller* pulloff = MakeController();
  Dress(pulloff);
  Pull(pulloff, 321, {310});
  const std::vector<std::string> after = Names(pulloff);
  EXPECT_EQ(after[0], "YOU");
  // The player wins this time, 321 to 310, so the rival moves from the first row to the second.
  // Matching by name shows that the identity follows the rival and not the row.
  EXPECT_EQ(name_of(after[1]), name_of(names[0])) << "the same rival pulls off";
  for (size_t i = 2; i < 6; ++i) EXPECT_EQ(after[i], names[i]) << "row " << i + 1;
  EXPECT_EQ(pulloff->end_reason->text, "Stopped by the sled");

  // A class without rivals leaves the names blank but still marks the player.
  SetUp();
  Dress(c);
  // The roster has an entry for Work Stock Truck alone, so this class finds no rivals.
  sc->competition_class = "Super Semi";
  c->message_label->gameObject().SetActive(true);
  c->message_label->text = "You Killed The Engine!\nNot Enough Throttle!";
  // 0 ft is below every opponent and puts the player in the last row, index 5.
  Pull(c, 0, {10, 20, 30, 40, 50});
  names = Names(c);
  EXPECT_EQ(names[5], "YOU");
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(names[i], "") << "row " << i + 1;
  EXPECT_EQ(c->end_reason->text, "Ended by a stalled engine");
}

TEST(Rivals, DrawGivesDifferentEntriesAndLeavesTheGamesRandomSequenceAlone) {
  for (const auto& [size, count, expected] :
       {std::tuple{6, 5, 5}, std::tuple{3, 5, 3}, std::tuple{0, 5, 0}, std::tuple{5, 5, 5}}) {
    // The same seed is set before DrawRivals and again before the comparison draw. If DrawRivals
    // took even one value from the shared generator, `after` would be a later number of the
    // sequence and differ.
    Random::InitState(3);
    const std::vector<int> drawn = DrawRivals(size, count, 12345);
    // The draw gives the smaller of size and count: 3 rivals for 5 rows give 3 indices, and an
    // empty class gives none.
    EXPECT_EQ(static_cast<int>(drawn.size()), expected) << size;
    EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()).size(), drawn.size()) << "no repeats";
    for (int i : drawn) EXPECT_TRUE(i >= 0 && i < size);
    const float after = Random::Range(0.0f, 1.0f);
    Random::InitState(3);
    EXPECT_EQ(after, Random::Range(0.0f, 1.0f)) << "the pulls after the results draw as before";
  }
  EXPECT_EQ(DrawRivals(6, 5, 7), DrawRivals(6, 5, 7)) << "one seed, one draw";
  // Holds for these two seeds, not for any two: 6 rivals in 5 places allow just 720 ordered draws,
  // so a changed algorithm could make them coincide.
  EXPECT_NE(DrawRivals(6, 5, 7), DrawRivals(6, 5, 8));
}

TEST_F(PullResultsTest, PrizeFallsWithTheSquareRootOfThePlaceRoundedHalvesToEven) {
  struct Case {
    const char* what;
    // level_points also decides the money factor: 5 leaves the base as it is, 15 doubles it and 80
    // makes it ninefold, so 350 becomes 3150. Third place then gets 3150 / sqrt(3) = 1818.65,
    // rounded to 1819, and 80 / sqrt(3) = 46.19 points, rounded to 46.
    int32_t base_prize, level_points;
    int place;
    int32_t money, points;
  };
  const Case cases[] = {
      {"Work Stock Truck at County, first", 150, 5, 1, 150, 5},
      {"Work Stock Truck at County, second", 150, 5, 2, 106, 4},
      {"Work Stock Truck at County, sixth", 150, 5, 6, 61, 2},
      {"Super Semi at Grand National, first", 350, 80, 1, 3150, 80},
      {"Super Semi at Grand National, third", 350, 80, 3, 1819, 46},
      {"State doubles the prize", 150, 15, 1, 300, 15},
      {"fourth: 5 / 2 = 2.5 goes down to 2", 150, 5, 4, 75, 2},
      {"fourth: 15 / 2 = 7.5 goes up to 8, 5 / 2 = 2.5 down to 2", 5, 15, 4, 5, 8},
      {"fourth: 10 / 2 = 5, a whole number", 5, 5, 4, 2, 2},
  };
  for (const Case& k : cases) {
    const PullPrize prize = ComputePrize(k.base_prize, k.level_points, k.place);
    EXPECT_EQ(prize.money, k.money) << k.what;
    EXPECT_EQ(prize.points, k.points) << k.what;
  }
}

TEST_F(PullResultsTest, AFinalResultPaysIntoTheStoreAndSavesIt) {
  sc->competition_class = "Super Semi";
  sc->competition_level = "Grand National";
  Prefs::SetInt("player_money", 1000);
  Prefs::SetInt("Super Semi_points", 10);
  // Points are stored per class. Garden does not pull here, but its 7 must enter the tagged total
  // over all classes.
  Prefs::SetInt("Garden_points", 7);
  // Third behind two opponents past 300 ft; the player is short of 300, so no pull-off.
  Pull(c, 120.4f, {310, 305, 100, 60, 20});
  EXPECT_EQ(multipliers_seen, std::vector<float>(5, 1.5f)) << "Grand National opponents";
  EXPECT_EQ(c->payout->text, "$1,819");
  EXPECT_EQ(c->points->text, "46");
  EXPECT_TRUE(Shown(c->challenge_button));

  Prefs::Close();  // forget the memory copy; read the file as the next start would
  ASSERT_TRUE(Prefs::Open(app->dataDir() / "prefs.db"));
  // 1000 + 1819 = 2819 in money and 10 + 46 = 56 points. The 120.4 ft are stored as the whole
  // number 120, which on a first pull is the sum and the average alike.
  EXPECT_EQ(Prefs::GetInt("player_money"), 2819);
  EXPECT_EQ(Prefs::GetInt("Super Semi_points"), 56);
  EXPECT_EQ(Prefs::GetInt("feet_pulled"), 120);
  EXPECT_EQ(Prefs::GetInt("avg_pull"), 120);
  EXPECT_EQ(Prefs::GetInt("total_pulls"), 1);
  EXPECT_EQ(Prefs::GetString(Tag("feet_pulled")), Tag("120"));
  EXPECT_EQ(Prefs::GetString(Tag("avg_pull")), Tag("120"));
  EXPECT_EQ(Prefs::GetString(Tag("total_points")), Tag("63")) << "56 + the Garden's 7";
  EXPECT_TRUE(sc->TPMatch());
}

// Each case breaks at most one tag (an edited total) before a pull of `feet` ft.
TEST_F(PullResultsTest, CareerTotalsFollowTheirTagsAndTheFiftyFootRule) {
  struct Case {
    const char* what;
    float feet;
    const char* broken_tag;  // tag key of this total gets a wrong value, or nullptr
    // The 50 ft limit looks at the distance before rounding: 49.6 ft adds 50 to feet_pulled, yet
    // leaves avg_pull and total_pulls at 0.
    int feet_pulled, avg_pull, total_pulls;
    // Tells apart two cases that log the same line. Only a pull of 50 ft or more with a broken
    // average tag marks the average invalid; a shorter pull never gets as far as looking at the
    // tag.
    bool average_marked_invalid;
    const char* log_line;  // expected, or nullptr for none of the three
  };
  const Case cases[] = {
      {"a 49.6 ft pull counts 50 ft but not towards the average", 49.6f, nullptr, 50, 0, 0, false,
       "AVG FT don't match! OR <50ft"},
      {"50 ft counts towards the average", 50, nullptr, 50, 50, 1, false, nullptr},
      {"below 50 ft a broken average is not even asked about", 30, "avg_pull", 30, 0, 0, false,
       "AVG FT don't match! OR <50ft"},
      {"a broken feet total stays as it was", 80, "feet_pulled", 0, 80, 1, false,
       "Feet don't match!"},
      {"a broken average stays as it was", 80, "avg_pull", 80, 0, 0, true,
       "AVG FT don't match! OR <50ft"},
      {"a broken points tag still pays money and points", 80, "total_points", 80, 80, 1, false,
       "Points don't match!"},
  };
  for (const Case& k : cases) {
    SetUp();
    // The stored total is still 0, so a tag made from 12345 cannot match it.
    if (k.broken_tag) Prefs::SetString(Tag(k.broken_tag), Tag("12345"));
    // Created after SetUp, so that lines logged while the app starts are not taken for the pull's.
    LogCapture log;
    Pull(c, k.feet, {1, 2, 3, 4, 5});  // the player wins
    EXPECT_EQ(Prefs::GetInt("feet_pulled"), k.feet_pulled) << k.what;
    EXPECT_EQ(Prefs::GetInt("avg_pull"), k.avg_pull) << k.what;
    EXPECT_EQ(Prefs::GetInt("total_pulls"), k.total_pulls) << k.what;
    // All three lines are checked in every case, so an extra message fails the test just as a
    // missing one does.
    for (const char* line :
         {"Feet don't match!", "AVG FT don't match! OR <50ft", "Points don't match!"})
      EXPECT_EQ(log.Contains(line), k.log_line && std::string(line) == k.log_line)
          << k.what << ": " << line;
    EXPECT_EQ(Prefs::GetString(Tag("avg_pull_valid")), Tag(k.average_marked_invalid ? "0" : "1"))
        << k.what;
    // First place at County pays 150 and 5 points in every case: the prize depends on no tag.
    EXPECT_EQ(Prefs::GetInt("player_money"), 150) << k.what;
    EXPECT_EQ(Prefs::GetInt("Work Stock Truck_points"), 5) << k.what;
  }
}

TEST_F(PullResultsTest, OpponentsAreClampedDrawsOfAThenBThenC) {
  // The distance is the product of the first three arguments, held between 0 and the fourth: 1.3 *
  // 200 * 1.2 = 312 stays, while 1.5 * 250 * 2 = 750 is cut to 321.
  EXPECT_FLOAT_EQ(OpponentDistance(1.0f, 100, 1.5f, 322), 150);
  EXPECT_FLOAT_EQ(OpponentDistance(1.5f, 250, 2, 321), 321) << "capped at c";
  EXPECT_FLOAT_EQ(OpponentDistance(1.3f, 200, 1.2f, 320), 312);
  EXPECT_FLOAT_EQ(OpponentDistance(-1, 100, 1, 320), 0) << "never below 0";

  // Seed 7: the three draws of one opponent, taken by hand in their order.
  Random::InitState(7);
  // Three separate statements fix the order of the draws. Written as arguments of one call they
  // could run in any order, since C++ leaves that open, and each range would then get another
  // number.
  const float a = Random::Range(0.0f, 250.0f);
  const float b = Random::Range(1.0f, 2.0f);
  const float cap = Random::Range(320.0f, 325.0f);
  Random::InitState(7);
  EXPECT_FLOAT_EQ(DrawOpponentDistance(1.2f), OpponentDistance(1.2f, a, b, cap));

  // Without injected draws a regular pull takes its five opponents from the random source,
  // three draws each and nothing more: with seed 7 the table shows the first five opponents
  // and the next draw is the sixteenth.
  Random::InitState(7);
  std::vector<float> expected;
  for (int i = 0; i < 5; ++i) expected.push_back(DrawOpponentDistance(1.0f));
  // Five opponents use fifteen draws, so this is the value the generator must stand at after the
  // results.
  const float sixteenth = Random::value();
  Random::InitState(7);
  c->opponent_draw = nullptr;
  c->sled->transform().SetPosition({0, 0, SledZForFeet(50)});
  c->PullingResults();
  for (float feet : expected) {
    const std::string text = FormatF1(feet) + " FT";
    bool shown = false;
    // Only the start of the row is compared because an opponent past 300 ft has PULLOFF after the
    // distance.
    for (const Ref<UILabel>& row : c->results) shown = shown || row->text.starts_with(text);
    EXPECT_TRUE(shown) << text;
  }
  EXPECT_EQ(Random::value(), sixteenth);
}

TEST_F(PullResultsTest, WithoutTheAppWideObjectTheScreenStillComesAndNothingIsStored) {
  c->sc = nullptr;
  LogCapture log;
  // The empty queue is a check too: drawing any opponent without the app-wide object would fail in
  // opponent_draw.
  Pull(c, 200, {});
  EXPECT_TRUE(Shown(c->pull_results_menu));
  EXPECT_FALSE(Shown(c->pulling_interface));
  EXPECT_EQ(c->results_produced, 1);
  EXPECT_FALSE(Prefs::HasKey("player_money"));
  EXPECT_TRUE(log.Contains("SceneController"));
}

}  // namespace
}  // namespace fp
