/*
 * Follows a challenge from its stored text to the page that submits it: id lists as plain text,
 * the table rebuilt from Prefs, a pull checked against that table, and the address handed to the
 * browser. The fixture starts an app with one SceneController; its tests store a list and records,
 * rebuild, then look at both the result and the Prefs keys left behind. Prefs and the Browser
 * opener are reached through static calls, so each test puts its own state there first and takes
 * its opener away afterwards.
 */
#include "game/career/challenges.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/browser.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "game/career/scene_controller.h"
#include "game/pull/controller.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fp {
namespace {

// The ids share digits on purpose. A plain substring search would find "5" in "15|25" and "15" in
// "5|150", so these lines pass only when whole items between the bars are compared.
TEST(ChallengeIdLists, WorkOnWholeItems) {
  EXPECT_FALSE(IdListHolds("15|25", "5"));
  EXPECT_FALSE(IdListHolds("5|150", "15"));
  EXPECT_FALSE(IdListHolds("", "5"));
  EXPECT_TRUE(IdListHolds("5|15|25", "15"));
  EXPECT_TRUE(IdListHolds("25", "25"));

  // Each row sends the same list and id through both functions: `removed` is what IdListRemove
  // must return and `added` what IdListAdd must return. A new id goes to the end, so "150" plus
  // "15" gives "150|15".
  struct Case {
    const char* list;
    const char* id;
    const char* removed;
    const char* added;
  };
  const Case cases[] = {
      {"5|15|25", "5", "15|25", "5|15|25"},
      {"5|15|25", "25", "5|15", "5|15|25"},
      {"15|150", "15", "150", "15|150"},
      {"150", "15", "150", "150|15"},
      {"5", "5", "", "5"},
      {"", "15", "", "15"},
      {"5|15|5", "5", "15", "5|15|5"},  // removed wherever it is; held, so not added
      {"5||15|", "15", "5", "5|15"},    // empty items are no ids
  };
  for (const Case& k : cases) {
    EXPECT_EQ(IdListRemove(k.list, k.id), k.removed) << k.list << " - " << k.id;
    EXPECT_EQ(IdListAdd(k.list, k.id), k.added) << k.list << " + " << k.id;
  }
}

// The app-wide object after its first frame, with the open challenges of each test stored.
class ChallengesTest : public ::testing::Test {
 protected:
  // Besides the framework, a test may call this itself to begin again with a new app. Everything
  // kept from the old one, `sc` included, is replaced here.
  void SetUp() override {
    app.reset();  // the old app must be gone before the new one starts
    // make_unique runs before the assignment frees the old value, so without the reset above two
    // apps would exist at once.
    app = std::make_unique<test::HeadlessApp>([this](Scene& scene) {
      GameObject* object = scene.CreateGameObject("SceneController");
      object->SetTag("SceneController");
      sc = object->AddComponent<SceneController>();
    });
    app->RunFrames(1);
  }
  void TearDown() override { Browser::SetOpener(nullptr); }

  // The list and records must be in Prefs before the rebuild, which reads them from there. Records
  // of earlier calls are left in place; an id given without a record stays without one.
  void Store(const std::string& ids,
             const std::vector<std::pair<std::string, std::string>>& records) {
    Prefs::SetString("challenge_ids", ids);
    for (const auto& [id, record] : records) Prefs::SetString("challenge_" + id, record);
    sc->RebuildChallenges();
  }
  // Keeps the order in which the table is walked, so comparing the result checks order as well as
  // content.
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const auto& entry : sc->Challenges) ids.push_back(entry.first);
    return ids;
  }

  std::unique_ptr<test::HeadlessApp> app;
  // Owned by the app's scene, so it is good only until `app` is reset.
  SceneController* sc = nullptr;
};

// Of the nine items, 7, 1 and 8 remain, and the second 1 adds no second entry. Dropped are 2 (no
// distance), 3 (not a number), 4 (a field too many), 5 (no record) and 6 (not a whole number). A
// negative distance and 2147483647, the largest 32-bit int, are both accepted.
TEST_F(ChallengesTest, RebuildReadsTheOpenListInOrderAndSkipsWhatIsNotAChallenge) {
  LogCapture log;
  Store("7|1|2|3|4|5|6|1|8", {{"7", "Super Farm|State|310"},
                              {"1", "Garden|County|-5"},
                              {"2", "Garden|County"},
                              {"3", "Garden|County|abc"},
                              {"4", "Garden|County|100|extra"},
                              // no record for 5
                              {"6", "Garden|County|12.5"},
                              {"8", "Super Stock|Grand National|2147483647"}});
  EXPECT_EQ(Ids(), (std::vector<std::string>{"7", "1", "8"}));
  const ChallengeData* farm = sc->Challenges.Find("7");
  ASSERT_NE(farm, nullptr);
  EXPECT_EQ(farm->vehicle_class, "Super Farm");
  EXPECT_EQ(farm->comp_level, "State");
  EXPECT_EQ(farm->feet_pulled, 310);
  EXPECT_EQ(sc->Challenges.Find("1")->feet_pulled, -5);
  for (const char* id : {"2", "3", "4", "5", "6"})
    EXPECT_TRUE(log.Contains("challenge " + std::string(id) + " skipped")) << id;

  // The records of 7, 1 and 8 are still stored at this point. Emptying the list is enough to empty
  // the table.
  Store("", {});
  EXPECT_TRUE(sc->Challenges.empty()) << "a rebuild starts from nothing";
}

// Beating a challenge moves its id from the open list to the completed one and deletes its record.
// At 500 ft all three are reached, yet one call takes just the first in list order, 5; at 310 ft,
// 5 is out of reach, so 15 goes and its twin 16 stays open.
TEST_F(ChallengesTest, AFinalPullBeatsTheFirstReachedChallengeOfItsClassAndLevel) {
  struct Case {
    const char* what;
    const char* vehicle_class;
    const char* level;
    int feet;
    const char* beaten;  // id, or nullptr
  };
  // In list order: 5 needs 400 ft, 15 and 16 both 310 ft in the same class and level.
  const Case cases[] = {
      {"exactly 310 ft beats 15, the first reached", "Super Farm", "State", 310, "15"},
      {"309 ft beats nothing", "Super Farm", "State", 309, nullptr},
      {"500 ft beats 5, first in the list", "Super Farm", "State", 500, "5"},
      {"another class beats nothing", "Super Farm Truck", "State", 500, nullptr},
      {"another level beats nothing", "Super Farm", "Regional", 500, nullptr},
      {"names compare case and all", "super farm", "State", 500, nullptr},
  };
  for (const Case& k : cases) {
    // A beaten challenge changes both lists and the records, so each row needs a new app and a
    // newly stored list.
    SetUp();
    // An id already completed shows that the new one is appended ("3|15") and does not replace the
    // list.
    Prefs::SetString("challenge_completed_ids", "3");
    Store("5|15|16", {{"5", "Super Farm|State|400"},
                      {"15", "Super Farm|State|310"},
                      {"16", "Super Farm|State|310"}});
    EXPECT_EQ(sc->CheckChallenge(k.vehicle_class, k.level, k.feet), k.beaten != nullptr) << k.what;
    // A std::string cannot be built from a null pointer, so an empty text stands for "nothing
    // beaten".
    const std::string beaten = k.beaten ? k.beaten : "";
    EXPECT_EQ(Prefs::GetString("challenge_ids"),
              beaten.empty() ? "5|15|16" : IdListRemove("5|15|16", beaten))
        << k.what;
    EXPECT_EQ(Prefs::GetString("challenge_completed_ids"), beaten.empty() ? "3" : "3|" + beaten)
        << k.what;
    // `beaten` is a std::string, so this compares text, not pointers. With nothing beaten it
    // differs from all three ids and every record must still exist.
    for (const char* id : {"5", "15", "16"})
      EXPECT_EQ(Prefs::HasKey("challenge_" + std::string(id)), beaten != id) << k.what << id;
    EXPECT_EQ(sc->Challenges.size(), 3u) << k.what << ": the table waits for the next rebuild";
  }
}

// No completed list is stored here, so the first id must be written without a leading bar: "15",
// not "|15".
TEST_F(ChallengesTest, TheDesignsOpenListFiveAndFifteen) {
  Store("5|15", {{"5", "Garden|County|80"}, {"15", "Super Farm|State|310"}});
  EXPECT_TRUE(sc->CheckChallenge("Super Farm", "State", 310));
  EXPECT_EQ(Prefs::GetString("challenge_ids"), "5");
  EXPECT_EQ(Prefs::GetString("challenge_completed_ids"), "15");
  EXPECT_FALSE(Prefs::HasKey("challenge_15"));
  EXPECT_TRUE(Prefs::HasKey("challenge_5"));
}

TEST(ChallengeSubmission, AddressNamesTheClassLevelAndRoundedFeet) {
  // The brackets make it visible which values pass through the cipher: the device id does, while
  // class, level and feet stay readable.
  const RequestCipher cipher = [](std::string_view value) {
    return "enc[" + std::string(value) + "]";
  };
  // Together with the next call this pins the rounding: 98.5 gives 98 and 99.5 gives 100, so
  // halves go to the even neighbour. Rounding halves up would give 99 here.
  EXPECT_EQ(ChallengeSubmissionAddress("https://games.example/", "1a2b3c4d", "Super Stock",
                                       "Grand National", 98.5f, cipher),
            "https://games.example/game_requests/draxmere_challenge2.php"
            "?action=SubmitChallenge&device_id=enc[1a2b3c4d]&vehicle_class=Super_Stock"
            "&comp_level=Grand_National&feet_pulled=98");
  EXPECT_EQ(ChallengeSubmissionAddress("https://g/", "d", "Super Modified FWD Truck", "County",
                                       99.5f, cipher),
            "https://g/game_requests/draxmere_challenge2.php?action=SubmitChallenge"
            "&device_id=enc[d]&vehicle_class=Super_Modified_FWD_Truck&comp_level=County"
            "&feet_pulled=100");
  // Spaces become underscores, but other characters with a meaning in an address are
  // percent-encoded: & is %26, = is %3D and # is %23.
  EXPECT_EQ(ChallengeSubmissionAddress("https://g/", "d", "A&b=c", "x#y", 1, cipher),
            "https://g/game_requests/draxmere_challenge2.php?action=SubmitChallenge"
            "&device_id=enc[d]&vehicle_class=A%26b%3Dc&comp_level=x%23y&feet_pulled=1")
      << "a name cannot add a parameter of its own";
}

TEST(BrowserOpen, HandsOverOnlyWebAddresses) {
  std::vector<std::string> opened;
  Browser::SetOpener([&opened](const std::string& url) { opened.push_back(url); });
  // The list covers other schemes, a scheme with nothing behind it, a leading dash that a command
  // could read as an option, and characters outside those a plain web address may hold unencoded.
  const char* refused[] = {"file:///etc/passwd",
                           "javascript:alert(1)",
                           "",
                           "http://",
                           "ftp://x/",
                           "-http://x",
                           "httpx://a",
                           "http://a b",
                           "https://a\nb",
                           "https://a/\"b",
                           "https://a/`id`",
                           "https://a/<b>",
                           "https://a/\\b",
                           "https://a/{b}",
                           "https://a/|b",
                           "https://a/\xc3\xbc"};
  for (const char* url : refused) EXPECT_FALSE(Browser::Open(url)) << url;
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(Browser::Open("https://games.example/a?b=c&d=e"));
  // The scheme is matched without regard to case, and the address is handed on exactly as it was
  // given.
  EXPECT_TRUE(Browser::Open("HTTP://games.example/"));
  EXPECT_EQ(opened,
            (std::vector<std::string>{"https://games.example/a?b=c&d=e", "HTTP://games.example/"}));
  // The recording opener refers to the local `opened`, so it has to be gone before this function
  // returns.
  Browser::SetOpener(nullptr);
  EXPECT_TRUE(Browser::Open("https://games.example/")) << "no opener: accepted, nothing starts";
  EXPECT_EQ(opened.size(), 2u);
}

// A stand-in "xdg-open" early on PATH writes its argument count and first argument to a file,
// so the test sees what the opener was started with. Characters a shell would act on reach
// it untouched, as one argument.
TEST(BrowserOpen, DesktopOpenerStartsXdgOpenWithTheAddressAsItsOneArgument) {
  const std::filesystem::path dir = test::MakeTempDir("opener");
  const std::filesystem::path seen = dir / "seen";
  {
    // The inner block closes the script before it is run. Until then its text may still sit in the
    // stream's buffer, and Linux refuses to execute a file that is open for writing.
    std::ofstream script(dir / "xdg-open");
    // The script writes to a ".part" file and renames it, so once `seen` exists it is complete and
    // the waiting loop cannot read half a result. printf repeats its format, which puts the count
    // on line one and the argument on line two.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << seen.string() << ".part'\nmv '"
           << seen.string() << ".part' '" << seen.string() << "'\n";
  }
  std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  // Copied because the pointer from getenv may no longer be valid after setenv.
  const std::string old_path = path ? path : "";
  ::setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);

  const std::string url = "https://games.example/?a=1;touch$(id)&b='x'*";
  Browser::UseDesktopOpener();
  EXPECT_TRUE(Browser::Open(url));
  Browser::SetOpener(nullptr);
  ::setenv("PATH", old_path.c_str(), 1);

  // The opener does not wait for its child; this test does, for at most 10 s.
  for (int i = 0; i < 1000 && !std::filesystem::exists(seen); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream result(seen);
  // If the script never ran, both stay empty and the comparisons fail after the wait instead of
  // hanging.
  std::string count, argument;
  std::getline(result, count);
  std::getline(result, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, url);
  std::filesystem::remove_all(dir);
}

TEST_F(ChallengesTest, SubmitChallengeOpensTheSubmissionPageOfThePull) {
  std::vector<std::string> opened;
  Browser::SetOpener([&opened](const std::string& url) { opened.push_back(url); });
  sc->competition_class = "Super Farm";
  sc->competition_level = "State";
  GameObject* object = SceneManager::GetActiveScene().CreateGameObject("Controller");
  Controller* c = object->AddComponent<Controller>();
  c->SetEnabled(false);
  c->sc = sc;
  c->pull_distance = 310.4f;

  const std::string device_id = Prefs::GetString("device_id");
  ASSERT_EQ(device_id.size(), 8u) << "made by the first run";
  // The base address comes from the settings in force, so the expectation does not depend on which
  // server is configured.
  const std::string page = Settings::Current().Text("game_server_base_address") +
                           "game_requests/draxmere_challenge2.php?action=SubmitChallenge";
  const std::string result = "&vehicle_class=Super_Farm&comp_level=State&feet_pulled=310";

  // The first call uses the controller's own cipher, expected to match sc->EC; the second uses the
  // replacement, so the cipher is looked up at each call. 310.4 ft is sent as 310.
  c->SubmitChallenge();
  c->request_cipher = [](std::string_view value) { return "enc[" + std::string(value) + "]"; };
  c->SubmitChallenge();
  EXPECT_EQ(opened, (std::vector<std::string>{
                        page + "&device_id=" + sc->EC(device_id) + result,
                        page + "&device_id=enc[" + device_id + "]" + result,
                    }));

  opened.clear();
  // Without a device id no page may open; the log entry is the only trace.
  Prefs::DeleteKey("device_id");
  LogCapture log;
  c->SubmitChallenge();
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(log.Contains("no device_id"));
}

}  // namespace
}  // namespace fp
