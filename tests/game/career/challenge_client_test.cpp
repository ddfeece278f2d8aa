/*
 * Runs the garage's challenge update against a fake HTTP server with scripted replies and compares
 * what the player's store holds afterwards. Update sets the reply and drives the UpdateChallenges
 * routine to its end. The tests then read two lists of ids joined by '|', open and completed, and
 * one record per id, written class|level|feet. Messages to the player are caught through the
 * garage's show_message hook. The last two tests swap the browser's opener to see which page would
 * be opened.
 */
#include "engine/core/log.h"
#include "engine/platform/browser.h"
#include "engine/platform/http.h"
#include "engine/platform/prefs.h"
#include "game/career/challenges.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"

#include "online_career_app.h"
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fp {
namespace {

using test::FakeHttpServer;

// One call of the show_message hook. The text is copied because the hook receives a string_view,
// whose memory may not outlive the call.
struct Message {
  std::string text;
  float seconds = 0;
};

class ChallengeClientTest : public test::OnlineCareerApp {
 protected:
  void SetUp() override {
    OnlineCareerApp::SetUp();
    StartApp(true);
    // A fatal gtest assertion ends only the function it stands in, so SetUp has to ask before it
    // touches garage_.
    if (HasFatalFailure()) return;
    garage_->show_message = [this](std::string_view text, float seconds) {
      messages_.push_back({std::string(text), seconds});
    };
  }
  void TearDown() override {
    // Two tests install an opener that refers to a vector local to the test body. That vector is
    // gone by now, so the opener must not stay.
    Browser::SetOpener(nullptr);
    OnlineCareerApp::TearDown();
  }

  // One update against a server that answers `answer` (nullopt: not at all).
  void Update(std::optional<std::string> answer) {
    script_.Set(std::move(answer), FakeHttpServer::Answer("unused"));
    RunToEnd(garage_, garage_->UpdateChallenges());
  }
  void UpdateWithAnswer(const std::string& text) { Update(FakeHttpServer::Answer(text)); }

  // The stored state a player would lose: both lists and every record the test names.
  std::vector<std::string> Stored(const std::vector<std::string>& ids) {
    std::vector<std::string> state = {Prefs::GetString("challenge_ids"),
                                      Prefs::GetString("challenge_completed_ids")};
    // One entry per id follows the two lists, in the order given. The placeholder tells a missing
    // record from one stored as empty text.
    for (const std::string& id : ids)
      state.push_back(Prefs::HasKey("challenge_" + id) ? Prefs::GetString("challenge_" + id)
                                                       : "<none>");
    return state;
  }

  std::vector<Message> messages_;
};

TEST_F(ChallengeClientTest, UpdateReportsTheCompletedIdsInAFormOfThreeFields) {
  Prefs::SetString("challenge_completed_ids", "5|15");
  UpdateWithAnswer("");
  // Makes the second request start from a missing key instead of whatever the first update left
  // there.
  Prefs::DeleteKey("challenge_completed_ids");
  UpdateWithAnswer("");

  const std::vector<FakeHttpServer::Request> requests = server_->requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string device_id = Prefs::GetString("device_id");
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/game_requests/draxmere_challenge2.php");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].body,
            "action=UpdateChallenges&device_id=" + device_id + "&challenge_completed_ids=5%7C15");
  EXPECT_EQ(requests[1].body,
            "action=UpdateChallenges&device_id=" + device_id + "&challenge_completed_ids=");
}

// An item has exactly four fields split by ':', namely id, class, level and feet. Item 6 has five,
// so neither its id nor a record is stored, while its neighbours 5 and 31 are kept.
TEST_F(ChallengeClientTest, ItemsOfTheWrongShapeAreSkippedOneByOne) {
  UpdateWithAnswer(
      "5:Super Farm:State:310|6:Super Stock:County:200:extra|31:Garden:Grand National:95");
  EXPECT_EQ(Stored({"5", "6", "31"}),
            (std::vector<std::string>{"5|31", "", "Super Farm|State|310", "<none>",
                                      "Garden|Grand National|95"}));

  // What the track scene reads back from the store is what the server listed.
  sc_->RebuildChallenges();
  ASSERT_EQ(sc_->Challenges.size(), 2u);
  const ChallengeData* five = sc_->Challenges.Find("5");
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->vehicle_class, "Super Farm");
  EXPECT_EQ(five->comp_level, "State");
  EXPECT_EQ(five->feet_pulled, 310);
}

// Feet such as abc, 1.5 and 99999999999, which is far past 32 bits, cost the item its place, and
// so does an empty id. The closing line break must not count as part of 420, or item 9 would be
// lost.
TEST_F(ChallengeClientTest, FeetMustBeAWholeNumberAndALineBreakAfterTheLastItemDoesNoHarm) {
  UpdateWithAnswer(
      "5:Super Farm:State:310|6:Garden:County:abc|7:Garden:County:1.5|"
      ":Garden:County:40|8:Garden:State:99999999999|9:Pro Stock:National:420\n");
  EXPECT_EQ(Stored({"5", "6", "7", "8", "9"}),
            (std::vector<std::string>{"5|9", "", "Super Farm|State|310", "<none>", "<none>",
                                      "<none>", "Pro Stock|National|420"}));
}

// What a hostile or broken server may send never reaches the store: each bad item is skipped
// with one log line that says why, and the good ones beside it are kept.
TEST_F(ChallengeClientTest, ItemsNoGameCouldSetAreSkippedEachWithItsReason) {
  // The bad ids have a letter, a leading zero or 19 digits. Item 16 needs its explicit length of
  // 21, since a plain C string would end at the zero byte after 16:Gar. In item 18, \xc3 opens a
  // two-byte UTF-8 character that \x28 cannot continue.
  const struct {
    std::string item;
    const char* reason;
  } cases[] = {
      {"11:Monster Truck:County:200", "no such class"},
      {"12:Garden:Moon:200", "no such level"},
      {"13:Garden:County:-5", "outside 0 to 1000"},
      {"14:Garden:County:1001", "outside 0 to 1000"},
      {"x1:Garden:County:200", "not a number of ours"},
      {"015:Garden:County:200", "not a number of ours"},
      {"1234567890123456789:Garden:County:200", "not a number of ours"},
      {std::string("16:Gar\0den:County:200", 21), "no such class"},
      {"17:Garden\x01:County:200", "no such class"},
      {"18:Garden\xc3\x28:County:200", "no such class"},
  };
  // 1000 is the top of the range, so this item must pass where 1001 fails.
  std::string answer = "5:Garden:County:1000";
  for (const auto& c : cases) answer += "|" + c.item;
  LogCapture log;
  UpdateWithAnswer(answer);
  EXPECT_EQ(Prefs::GetString("challenge_ids"), "5");
  EXPECT_EQ(Prefs::GetString("challenge_5"), "Garden|County|1000");
  for (const auto& c : cases) {
    const std::string id = c.item.substr(0, c.item.find(':'));
    EXPECT_FALSE(Prefs::HasKey("challenge_" + id)) << id;
    // The log quotes the item, so an opening quote, the id and a colon find this id's line and
    // cannot match inside a longer id.
    int lines = 0;
    for (const std::string& line : log.lines())
      if (line.find("'" + Log::Printable(id) + ":") != std::string::npos) {
        ++lines;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
      }
    EXPECT_EQ(lines, 1) << id;
  }
  // Items 16 to 18 carry a zero byte, \x01 and \xc3, so this holds only if the log escapes them.
  // Where char is signed, \xc3 is negative and fails the first comparison.
  for (const std::string& line : log.lines())
    for (char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << line;
}

TEST_F(ChallengeClientTest, AtMostAHundredChallengesAreStored) {
  std::string answer;
  for (int id = 1; id <= 10000; ++id)
    answer += (id > 1 ? "|" : "") + std::to_string(id) + ":Garden:County:100";
  LogCapture log;
  UpdateWithAnswer(answer);
  EXPECT_EQ(SplitIdList(Prefs::GetString("challenge_ids")).size(), 100u);
  EXPECT_TRUE(Prefs::HasKey("challenge_100"));
  EXPECT_FALSE(Prefs::HasKey("challenge_101"));
  EXPECT_TRUE(log.Contains("9900 items past the first 100 skipped"));
}

// The length of the list text decides, not which ids are new. From 15|20 (5 characters) to
// 15|20|31 (8) there is a message; to 9|20 (4) there is none, though 9 was not listed before.
TEST_F(ChallengeClientTest, MessageWhenTheNewListTextIsLongerThanTheOld) {
  const struct {
    const char* old_list;
    const char* answer;
    bool message;
  } cases[] = {
      {"15|20", "9:Garden:County:40|20:Garden:State:80", false},   // 9|20 is shorter
      {"15|20", "15:Garden:County:40|20:Garden:State:80", false},  // as long
      {"15|20", "15:Garden:County:40|20:Garden:State:80|31:Garden:State:90", true},
      {"", "5:Garden:County:40", true},
      {"5", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.old_list) + " -> " + c.answer);
    Prefs::SetString("challenge_ids", c.old_list);
    messages_.clear();
    UpdateWithAnswer(c.answer);
    if (c.message) {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].text, "New Challenge Received!");
      EXPECT_EQ(messages_[0].seconds, 3.0f);
    } else {
      EXPECT_TRUE(messages_.empty());
    }
  }
}

// A completed id stays while the answer lists that same id; otherwise it goes, together with its
// record. Whole ids are compared: 15 is a piece of the text 150, yet 150 does not keep it.
TEST_F(ChallengeClientTest, CompletedIdsLeaveOnlyWhenTheServerNoLongerListsTheWholeId) {
  const struct {
    const char* completed;
    const char* answer;
    const char* completed_after;
    std::vector<std::string> records_gone;
  } cases[] = {
      {"15", "5:Garden:County:40|150:Garden:State:80", "", {"15"}},  // 5|150 does not hold 15
      {"5|15", "5:Garden:County:40|150:Garden:State:80", "5", {"15"}},
      {"15", "15:Garden:County:40", "15", {}},  // listed again: open again, still reported
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.completed) + " with " + c.answer);
    Prefs::SetString("challenge_completed_ids", c.completed);
    Prefs::SetString("challenge_15", "Garden|County|10");  // a record left behind
    UpdateWithAnswer(c.answer);
    EXPECT_EQ(Prefs::GetString("challenge_completed_ids"), c.completed_after);
    for (const std::string& id : c.records_gone) EXPECT_FALSE(Prefs::HasKey("challenge_" + id));
  }
}

TEST_F(ChallengeClientTest, TheNewListReplacesTheOpenOneAndOldRecordsAreLeftAlone) {
  Prefs::SetString("challenge_ids", "7|8");
  Prefs::SetString("challenge_7", "Garden|County|10");
  Prefs::SetString("challenge_8", "Garden|County|20");
  UpdateWithAnswer("8:Super Semi:Regional:250|9:Garden:State:60");
  EXPECT_EQ(Stored({"7", "8", "9"}),
            (std::vector<std::string>{"8|9", "", "Garden|County|10", "Super Semi|Regional|250",
                                      "Garden|State|60"}));
}

// A lone line break is a valid list without items, unlike the error page in the next test. Open id
// 5 leaves the list but keeps its record; completed id 25 loses both.
TEST_F(ChallengeClientTest, AnEmptyAnswerEmptiesTheOpenListAndDropsEveryCompletedId) {
  Prefs::SetString("challenge_ids", "5|15");
  Prefs::SetString("challenge_5", "Garden|County|10");
  Prefs::SetString("challenge_completed_ids", "25");
  Prefs::SetString("challenge_25", "Garden|County|30");
  UpdateWithAnswer("\n");
  EXPECT_EQ(Stored({"5", "25"}), (std::vector<std::string>{"", "", "Garden|County|10", "<none>"}));
}

// An error, a time-out, a body that is no list at all or one that is too long: the stored
// lists and records stay exactly as they were, and the player sees nothing.
TEST_F(ChallengeClientTest, AFailedUpdateChangesNothing) {
  HttpLimits limits;
  limits.total_timeout_ms = 300;
  Http::SetLimits(limits);
  // The items are well formed and the list grows just past the size limit, so its length is the
  // one thing wrong with it.
  const std::string huge_list = [] {
    std::string list;
    for (int id = 0; list.size() <= Http::limits().max_response_bytes; ++id)
      list += std::to_string(id) + ":Garden:County:40|";
    return list;
  }();
  // The 500 reply carries a good list, so the status must count whatever the body says. The broken
  // items show that an answer without one usable item is a failure, not an empty list that would
  // clear the store.
  const struct {
    const char* name;
    std::optional<std::string> reply;
  } cases[] = {
      {"server error", FakeHttpServer::Answer("5:Garden:County:40", 500, "Internal Server Error")},
      {"no answer", std::nullopt},
      {"connection closed", std::string()},
      {"not HTTP", std::string("\x01\x02garbage\r\n\r\n")},
      {"an error page", FakeHttpServer::Answer("<html><body>Database error</body></html>")},
      {"only broken items", FakeHttpServer::Answer("5:Garden:County|6:Garden")},
      {"too long", FakeHttpServer::AnswerUntilClose(huge_list)},
  };
  Prefs::SetString("challenge_ids", "5|15");
  Prefs::SetString("challenge_5", "Super Farm|State|310");
  Prefs::SetString("challenge_15", "Garden|County|40");
  Prefs::SetString("challenge_completed_ids", "25");
  Prefs::SetString("challenge_25", "Garden|County|30");
  Prefs::Save();
  // Id 0 has no record. It is watched because it comes first in the too long list and would appear
  // if part of that list were stored.
  const std::vector<std::string> before = Stored({"5", "15", "25", "0"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Update(c.reply);
    EXPECT_EQ(Stored({"5", "15", "25", "0"}), before);
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(log.Contains("UpdateChallenges: ")) << "one clear log line";
  }
  EXPECT_EQ(Http::activeCount(), 0);
}

TEST_F(ChallengeClientTest, LeavingTheGarageStopsTheUpdateAndItsRequest) {
  Prefs::SetString("challenge_ids", "5");
  script_.Set(std::nullopt, std::nullopt);
  const RoutineId id = garage_->StartRoutine(garage_->UpdateChallenges());
  // The request must have reached the server first, or there would be nothing for the garage's end
  // to cancel.
  ASSERT_TRUE(RunFramesUntil([&] { return server_->requests().size() == 1; }));
  ASSERT_TRUE(garage_->IsRoutineRunning(id));
  Destroy(&garage_->gameObject());
  garage_ = nullptr;
  app_->RunFrames(1);
  EXPECT_EQ(Http::activeCount(), 0);
  EXPECT_TRUE(RunFramesUntil([&] { return server_->closedByClient() == 1; }));
  EXPECT_EQ(Prefs::GetString("challenge_ids"), "5");
}

// The update sends the device id as stored, but this address carries it through EC. The expected
// text uses the same EC, so the test fixes the form of the address and not the cipher's output.
TEST_F(ChallengeClientTest, ViewChallengesOpensThePageOfTheEncipheredDeviceId) {
  std::vector<std::string> opened;
  Browser::SetOpener([&opened](const std::string& url) { opened.push_back(url); });
  garage_->ViewChallenges();
  ASSERT_EQ(opened.size(), 1u);
  const std::string enciphered = sc_->EC(Prefs::GetString("device_id"));
  EXPECT_EQ(enciphered.size(), 16u);
  EXPECT_EQ(
      opened[0],
      server_->base_address() +
          "game_requests/draxmere_challenge2.php?action=ViewChallenges&device_id=" + enciphered);
  EXPECT_TRUE(server_->requests().empty()) << "the page is the browser's business";
}

TEST_F(ChallengeClientTest, ViewChallengesOpensNothingWithoutADeviceId) {
  std::vector<std::string> opened;
  Browser::SetOpener([&opened](const std::string& url) { opened.push_back(url); });
  // Removed after the app has started, so ViewChallenges has to look the id up at the moment of
  // the call.
  Prefs::DeleteKey("device_id");
  garage_->ViewChallenges();
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace fp
