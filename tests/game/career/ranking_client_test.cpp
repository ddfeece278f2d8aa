/*
 * Drives the ranking exchange against a fake HTTP server and, in a separate test, the choice of
 * server address at start. A submission is a form POST built from values in Prefs; when its answer
 * is accepted, a GET fetches four ranks, which go back into Prefs and refresh the garage's rank
 * table. The fixture scripts one answer for each of the two requests, runs the submission until it
 * ends, then reads the recorded requests, the store and a refresh counter. StartApp comes before
 * Submit, which needs the objects it sets up. Both counts add up over a test, so loops compare
 * differences or running totals.
 */
#include "content/game_settings.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/app.h"
#include "engine/platform/crypto.h"
#include "engine/platform/http.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"

#include "online_career_app.h"
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fp {
namespace {

using test::FakeHttpServer;

// Hashes the text followed by the tag_suffix setting, read at each call, so settings must be
// loaded by then. Tags serve as names and as values: the check of a total of 1040 is stored under
// Tag("total_points") and holds Tag("1040").
std::string Tag(const std::string& text) {
  return Md5Hex(text + Settings::Current().Text("tag_suffix"));
}

// Splits a form body at each '&' and each piece at its first '=', keeping order and duplicates.
// Nothing is percent-decoded, so values compare as they were sent. A piece without '=' comes back
// with its whole text as both name and value, because npos + 1 wraps to 0.
std::vector<std::pair<std::string, std::string>> FormFields(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  size_t start = 0;
  // An empty body has to be ruled out separately: start 0 is not beyond size 0, and the loop would
  // add one pair of empty strings.
  while (start <= body.size() && !body.empty()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    const size_t equals = pair.find('=');
    fields.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    // For the last piece this moves start past the size and ends the loop: in "a=1&b=2" the second
    // end is 7 and start becomes 8.
    start = end + 1;
  }
  return fields;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::vector<std::string> names;
  for (const auto& field : fields) names.push_back(field.first);
  return names;
}

// By default the script accepts the submission and answers the rank fetch with four different
// numbers, so a rank stored under the wrong key shows up. Tests that need other answers replace
// the script before they submit.
class RankingClientTest : public test::OnlineCareerApp {
 protected:
  void SetUp() override {
    OnlineCareerApp::SetUp();
    script_.Set(FakeHttpServer::Answer("OK"),
                FakeHttpServer::Answer(
                    "total_players:120:total_points_rank:7:feet_pulled_rank:9:avg_pull_rank:3"));
  }

  // The counter can be hooked in only after the base has started the app, since garage_ is tested
  // here. Without a garage nothing counts and rank_table_updates_ stays 0.
  void StartApp(bool with_garage) {
    OnlineCareerApp::StartApp(with_garage);
    if (garage_) garage_->update_rank_table = [this] { ++rank_table_updates_; };
  }

  // Runs the submission as the garage start-up does (on the garage when there is one) and
  // waits until it and the rank fetch it may start have ended.
  void Submit() {
    // The cast gives both arms of the conditional a common pointer type.
    RunToEnd(garage_ ? static_cast<Component*>(garage_) : sc_, sc_->SubmitRanking());
  }

  // Searches backwards because an accepted submission is followed by a GET, so the last request
  // need not be the POST. If there is none, the failure is recorded and an empty list returned;
  // callers check the size or the names before they index.
  std::vector<std::pair<std::string, std::string>> LastSubmission() {
    const std::vector<FakeHttpServer::Request> requests = server_->requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
      if (it->method == "POST") return FormFields(it->body);
    ADD_FAILURE() << "nothing was submitted";
    return {};
  }

  // Counts from the start of the test, not from the last Submit.
  int Gets() const { return RequestsWith("GET"); }

  void StoreRanks(int players, int points, int feet, int average) {
    Prefs::SetInt("total_players", players);
    Prefs::SetInt("total_points_rank", points);
    Prefs::SetInt("feet_pulled_rank", feet);
    Prefs::SetInt("avg_pull_rank", average);
  }
  // Returns the ranks in the parameter order of StoreRanks, which the expected lists below rely
  // on.
  std::vector<int> StoredRanks() {
    return {Prefs::GetInt("total_players"), Prefs::GetInt("total_points_rank"),
            Prefs::GetInt("feet_pulled_rank"), Prefs::GetInt("avg_pull_rank")};
  }

  int rank_table_updates_ = 0;
};

// Pins the cipher at its block border. Input is cut into blocks of 8 bytes and the last one is
// filled with zeros: 7 and 8 bytes give 16 digits, 9 bytes give 32, and empty input gives nothing.
// The 8 and 9 byte values share their first 16 digits, as the first block does not depend on what
// follows it.
TEST_F(RankingClientTest, RequestCipherGivesSixteenHexDigitsPerBlockOfZeroFilledInput) {
  StartApp(false);
  const struct {
    const char* value;
    const char* enciphered;
  } cases[] = {
      {"1234|re", "c7e2e638f42fa303"},                    // 7 bytes
      {"1234|rea", "ca4785c2407a7aad"},                   // 8 bytes
      {"1234|real", "ca4785c2407a7aad29ca7dc479d4a5a7"},  // 9 bytes
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sc_->EC(c.value), c.enciphered) << c.value;
  EXPECT_EQ(sc_->EC("1234|real"), sc_->EC("1234|real"));
  const std::string device = sc_->EC(Prefs::GetString("device_id"));
  // Exactly one block of digits means that the device id is between 1 and 8 bytes long.
  EXPECT_EQ(device.size(), 16u);
  EXPECT_EQ(device.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(RankingClientTest, SubmissionSendsTheFieldsInOrderWithTheTotalsEnciphered) {
  StartApp(true);
  // A store flag on the garage adds the device_type field, which makes eight fields here and
  // shifts those after it by one.
  garage_->is_google = true;
  Prefs::SetInt("total_games_opened", 4);
  Prefs::SetFloat("total_sec_played", 12.5f);  // halves go to the even neighbour
  // Points of the classes are added up before they are enciphered: 30 + 4 gives the "34" expected
  // below. The feet and the average are sent as stored, and all three get "|real" appended first.
  Prefs::SetInt("Super Farm_points", 30);
  Prefs::SetInt("Garden_points", 4);
  Prefs::SetInt("feet_pulled", 812);
  Prefs::SetInt("avg_pull", 203);
  Submit();

  const auto fields = LastSubmission();
  const std::vector<std::string> expected_names = {
      "action",           "device_id",         "device_type",      "total_games_opened",
      "total_sec_played", Tag("total_points"), Tag("feet_pulled"), Tag("avg_pull")};
  // Compares names and order together, and stops the test on a mismatch so that the indexing below
  // stays in range.
  ASSERT_EQ(Names(fields), expected_names);
  EXPECT_EQ(fields[0].second, "SubmitRanking");
  EXPECT_EQ(fields[1].second, Prefs::GetString("device_id"));
  EXPECT_EQ(fields[2].second, "Google");
  EXPECT_EQ(fields[3].second, "4");
  EXPECT_EQ(fields[4].second, "12");
  EXPECT_EQ(fields[5].second, sc_->EC("34|real"));
  EXPECT_EQ(fields[6].second, sc_->EC("812|real"));
  EXPECT_EQ(fields[7].second, sc_->EC("203|real"));
}

// Two sums are at work. The tagged one covers twelve classes, 1000 + 40 = 1040, and has to match
// for the total to stay valid; the submitted one leaves Pro Stock out and is 40.
TEST_F(RankingClientTest, ProStockPointsRaiseTheTaggedTotalButNotTheSubmittedOne) {
  StartApp(false);
  // A real career: the tag of the twelve-class sum 1040 has been written by the pulls.
  Prefs::SetInt("Pro Stock_points", 1000);
  Prefs::SetInt("Super Stock_points", 40);
  Prefs::SetString(Tag("total_points"), Tag("1040"));
  Submit();
  const auto fields = LastSubmission();
  // Seven fields, because without a garage there is no device_type; the points therefore sit at
  // index 4 rather than 5.
  ASSERT_EQ(fields.size(), 7u);
  EXPECT_EQ(fields[4].first, Tag("total_points"));
  EXPECT_EQ(fields[4].second, sc_->EC("40|real"));
  EXPECT_EQ(Prefs::GetString(Tag("total_points_valid")), Tag("1")) << "TPMatch still passed";
}

TEST_F(RankingClientTest, AnInvalidOrFailingTotalIsLeftOutAndTheOthersAreStillSent) {
  StartApp(false);
  // A mark holding the tag of "0" is enough to drop a total, whatever its value is. It stays in
  // the store, so feet_pulled is missing from the second submission as well.
  Prefs::SetString(Tag("feet_pulled_valid"), Tag("0"));
  Submit();
  EXPECT_EQ(Names(LastSubmission()),
            (std::vector<std::string>{"action", "device_id", "total_games_opened",
                                      "total_sec_played", Tag("total_points"), Tag("avg_pull")}));

  // An edited average fails its check: it is left out and its mark turns invalid for good.
  Prefs::SetString(Tag("avg_pull"), Tag("100"));
  // The stored tag belongs to 100 while the value is now 5000, so recomputing the tag gives a
  // mismatch.
  Prefs::SetInt("avg_pull", 5000);
  Submit();
  EXPECT_EQ(Names(LastSubmission()),
            (std::vector<std::string>{"action", "device_id", "total_games_opened",
                                      "total_sec_played", Tag("total_points")}));
  EXPECT_EQ(Prefs::GetString(Tag("avg_pull_valid")), Tag("0"));
}

// The flags are tried in the order Amazon, Google, Apple: with all three set the answer is Amazon,
// with the last two Google.
TEST_F(RankingClientTest, DeviceTypeIsTheFirstStoreFlagSetAndAbsentWithoutOne) {
  StartApp(true);
  const struct {
    bool amazon, google, apple;
    const char* device_type;  // nullptr: no field
  } cases[] = {
      {false, false, false, nullptr}, {true, false, false, "Amazon"},
      {false, true, false, "Google"}, {false, false, true, "Apple"},
      {true, true, true, "Amazon"},   {false, true, true, "Google"},
  };
  for (const auto& c : cases) {
    garage_->is_amazon = c.amazon;
    garage_->is_google = c.google;
    garage_->is_apple = c.apple;
    Submit();
    const auto fields = LastSubmission();
    ASSERT_GE(fields.size(), 3u);
    if (c.device_type) {
      EXPECT_EQ(fields[2].first, "device_type");
      EXPECT_EQ(fields[2].second, c.device_type);
    } else {
      // Without a flag the field is left out rather than sent empty, and the next one moves up to
      // index 2.
      EXPECT_EQ(fields[2].first, "total_games_opened");
    }
  }
}

TEST_F(RankingClientTest, AcceptedSubmissionFetchesStoresAndRefreshesTheRankTable) {
  StartApp(true);
  Submit();
  ASSERT_EQ(Gets(), 1);
  // The fetch follows the submission, so it is the last request recorded.
  EXPECT_EQ(server_->requests().back().target,
            "/game_requests/draxmere_scores2.php?action=GetRanking&device_id=" +
                Prefs::GetString("device_id"));
  EXPECT_EQ(StoredRanks(), (std::vector<int>{120, 7, 9, 3}));
  EXPECT_EQ(rank_table_updates_, 1);
}

// The answer is compared as it stands, without trimming or ignoring case. Gets adds up over the
// loop, so one check at the end covers all six answers.
TEST_F(RankingClientTest, OnlyTheExactAnswerOkStartsTheRankFetch) {
  StartApp(false);
  for (const char* answer : {"ok", "OK\n", " OK", "", "ERROR", "OKAY"}) {
    script_.Set(FakeHttpServer::Answer(answer), FakeHttpServer::Answer("unused"));
    Submit();
  }
  EXPECT_EQ(Gets(), 0);
}

// The answer has to split at ':' into exactly eight fields, or nothing is stored. Each name must
// then stand in its fixed place, and a pair whose name or number does not fit keeps the old rank
// without stopping the others. In the first case "x" leaves the seeded 3 in third place, while the
// last 3 comes from the answer. Spaces around a number and a plus sign are accepted, values below
// 0 are not.
TEST_F(RankingClientTest, RankAnswerPairsAreStoredOneByOne) {
  StartApp(true);
  const struct {
    const char* answer;
    std::vector<int> stored;  // from 1, 2, 3, 4 before the answer
  } cases[] = {
      {"total_players:120:total_points_rank:7:feet_pulled_rank:x:avg_pull_rank:3", {120, 7, 3, 3}},
      {"total_players:120:total_points_rank:7:feet_pulled_rank:9:avg_pull_rank:3\r\n",
       {120, 7, 9, 3}},
      {"total_players: +120 :total_points_rank:-7:feet_pulled_rank:9:avg_pull_rank:3",
       {120, 2, 9, 3}},  // no place below 0
      {"total_players:-2147483648:total_points_rank:7:feet_pulled_rank:9:avg_pull_rank:0",
       {1, 7, 9, 0}},
      {"total_players:120:Total_Points_Rank:7:feet_pulled_rank:9:avg_pull_rank:3", {120, 2, 9, 3}},
      {"total_players:99999999999:total_points_rank:7:feet_pulled_rank:9:avg_pull_rank:3",
       {1, 7, 9, 3}},  // beyond 32 bits
      {"total_players:1 2:total_points_rank::feet_pulled_rank:0x9:avg_pull_rank:3.0", {1, 2, 3, 4}},
      {"avg_pull_rank:3:feet_pulled_rank:9:total_points_rank:7:total_players:120", {1, 2, 3, 4}},
      {"total_players:120:total_points_rank:7:feet_pulled_rank:9", {1, 2, 3, 4}},  // 6 fields
      {"total_players:120:total_points_rank:7:feet_pulled_rank:9:avg_pull_rank:3:", {1, 2, 3, 4}},
      {"<html>Service Unavailable</html>", {1, 2, 3, 4}},
  };
  int updates = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    StoreRanks(1, 2, 3, 4);
    // The marker differs in each round and is not saved here, so finding the last one after
    // reopening shows that the final fetch, a one-field answer, saved the store. The same count is
    // the number of table refreshes expected so far.
    Prefs::SetInt("unsaved_marker", ++updates);
    script_.Set(FakeHttpServer::Answer("OK"), FakeHttpServer::Answer(c.answer));
    Submit();
    EXPECT_EQ(StoredRanks(), c.stored);
    EXPECT_EQ(rank_table_updates_, updates) << "the table is refreshed whatever was stored";
  }
  // Every fetch saved the store, the answers with the wrong number of fields too.
  Prefs::Close();
  Prefs::Open(app_->paths().prefs());
  EXPECT_EQ(Prefs::GetInt("unsaved_marker"), updates);
  EXPECT_EQ(StoredRanks(), (std::vector<int>{1, 2, 3, 4}));
}

// Whatever goes wrong on the way, the stored ranks stay as they were and nothing crashes.
TEST_F(RankingClientTest, FailedExchangesLeaveTheStoredRanksAsTheyWere) {
  StartApp(true);
  HttpLimits limits;
  // Keeps the cases where the server stays silent short: each waits for this limit to run out.
  limits.total_timeout_ms = 300;
  Http::SetLimits(limits);
  // One byte more than a response may have, which is the smallest body that is too large.
  const std::string huge(Http::limits().max_response_bytes + 1, '7');
  const struct {
    const char* name;
    std::optional<std::string> submission;
    std::optional<std::string> ranks;
    // Fetches expected in this case: 1 once the submission was accepted, otherwise 0. The first
    // case answers "OK" with status 500, so the status has to count before the body does.
    int gets;
  } cases[] = {
      {"submission refused", FakeHttpServer::Answer("OK", 500, "Internal Server Error"),
       std::nullopt, 0},
      {"submission not answered", std::nullopt, std::nullopt, 0},
      {"submission answered with garbage", std::string("\x01\x02garbage\r\n\r\n"), std::nullopt, 0},
      {"submission answered with a huge body", FakeHttpServer::AnswerUntilClose(huge), std::nullopt,
       0},
      {"rank fetch refused", FakeHttpServer::Answer("OK"),
       FakeHttpServer::Answer("total_players:5:total_points_rank:5:feet_pulled_rank:5:"
                              "avg_pull_rank:5",
                              503, "Service Unavailable"),
       1},
      {"rank fetch not answered", FakeHttpServer::Answer("OK"), std::nullopt, 1},
      {"rank fetch cut short", FakeHttpServer::Answer("OK"), std::string(), 1},
      {"rank fetch with a huge body", FakeHttpServer::Answer("OK"),
       FakeHttpServer::Answer("total_players:" + huge +
                              ":total_points_rank:5:feet_pulled_rank:"
                              "5:avg_pull_rank:5"),
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreRanks(11, 12, 13, 14);
    const int gets_before = Gets();
    script_.Set(c.submission, c.ranks);
    LogCapture log;
    Submit();
    EXPECT_EQ(StoredRanks(), (std::vector<int>{11, 12, 13, 14}));
    // Earlier cases have already added to the total, so only the difference belongs to this one.
    EXPECT_EQ(Gets() - gets_before, c.gets);
    EXPECT_EQ(rank_table_updates_, 0);
    if (c.gets == 1) {
      EXPECT_TRUE(log.Contains("GetRanking: GET http://127.0.0.1:"));
    }
  }
  EXPECT_EQ(Http::activeCount(), 0);
}

TEST_F(RankingClientTest, LeavingTheGarageStopsTheSubmissionAndItsRequest) {
  StartApp(true);
  script_.Set(std::nullopt, FakeHttpServer::Answer("unused"));
  // Started directly instead of through Submit, which would wait for the end of a request that
  // gets no answer.
  const RoutineId id = garage_->StartRoutine(sc_->SubmitRanking());
  // The request must have reached the server before the garage goes, otherwise there would be no
  // open exchange to stop.
  ASSERT_TRUE(RunFramesUntil([&] { return server_->requests().size() == 1; }));
  ASSERT_TRUE(garage_->IsRoutineRunning(id));
  Destroy(&garage_->gameObject());
  // The component goes with its object, so the pointer must not be used again. The frame that
  // follows lets the destruction take effect.
  garage_ = nullptr;
  app_->RunFrames(1);
  EXPECT_EQ(Http::activeCount(), 0);
  // The server notices the closed connection in its own time, so this is polled rather than
  // checked once.
  EXPECT_TRUE(RunFramesUntil([&] { return server_->closedByClient() == 1; }));
  EXPECT_EQ(Gets(), 0);
}

// The server address of a build can be replaced at start: FULLPULL_SERVER_URL, then the
// --server option; each must be an http(s) address, and the final "/" is added when missing.
TEST(ServerAddress, OptionBeatsEnvironmentBeatsTheSettingsFile) {
  // The value is copied because setenv may invalidate the pointer; the pointer itself is later
  // tested only for null, to tell an unset variable from an empty one.
  const char* saved = std::getenv("FULLPULL_SERVER_URL");
  const std::string saved_value = saved ? saved : "";
  // Read straight from the settings file without an App, so neither override has a part in the
  // expected fallback.
  const std::string from_file = [] {
    return Settings::Load(ContentDir() / "settings.toml", kGameSettingsSchema)
        .Text("game_server_base_address");
  }();
  // An address that is refused falls through to the next source: the ftp option leaves the
  // environment's address in force, and the file: variable leaves that of the settings file.
  const struct {
    const char* environment;  // nullptr: unset
    const char* option;
    std::string address;
  } cases[] = {
      {nullptr, "", from_file},
      {"https://env.example/pull", "", "https://env.example/pull/"},
      {"https://env.example/", "http://127.0.0.1:9000", "http://127.0.0.1:9000/"},
      {"https://env.example/", "ftp://127.0.0.1/", "https://env.example/"},
      {"file:///etc/", "", from_file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.environment ? c.environment : "(unset)") + " / " + c.option);
    if (c.environment) {
      setenv("FULLPULL_SERVER_URL", c.environment, 1);
    } else {
      unsetenv("FULLPULL_SERVER_URL");
    }
    // The process id keeps test processes running side by side out of each other's directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("fullpull-server-address-" + std::to_string(getpid()));
    SceneManager::Reset();
    SceneManager::Register("Empty", [](Scene&) {});
    AppOptions options;
    options.headless = true;
    options.data_dir = dir;
    options.first_scene = "Empty";
    options.log_to_stderr = false;
    options.server_url = c.option;
    {
      // The inner scope ends the App before its data directory is removed.
      App app(options);
      ASSERT_TRUE(app.Init());
      EXPECT_EQ(Settings::Current().Text("game_server_base_address"), c.address);
    }
    std::filesystem::remove_all(dir);
  }
  // Puts the variable back, set or unset, for the tests that run later in this process.
  if (saved) {
    setenv("FULLPULL_SERVER_URL", saved_value.c_str(), 1);
  } else {
    unsetenv("FULLPULL_SERVER_URL");
  }
}

}  // namespace
}  // namespace fp
