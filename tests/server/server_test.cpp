// The reference game server in-process: started on a free loopback port in a thread and spoken
// to over HTTP, as the game and a browser would. The protocol tests run once on each store:
// a SQLite file and a real redis-server of their own.
#include "server/game_server.h"
#include "server/protocol_forms.h"
#include "server/server_store.h"
#include "server/web_pages.h"

#include "support/redis_process.h"
#include <gtest/gtest.h>
#include <httplib.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fp::server {
namespace {

// The server on a fresh store, running in a thread for the length of one test. Every log
// line is kept, and none may name a secret.
class ServerTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The log sink goes in before the store and server exist, so the lines written while they open
  // are kept too. The client comes last because the port is known only once the server has bound.
  void SetUp() override {
    SetLogSink([this](std::string_view line) { log_lines_.emplace_back(line); });
    dir_ = MakeTempDir();
    std::string error;
    // The limit of 5 decides what UpdateListsTheNewestChallengesOldestFirst expects: eight
    // challenges are added there and five come back. Change both together.
    store_ = FreshStore(GetParam(), dir_, {.open_challenge_limit = 5}, &error);
    ASSERT_TRUE(store_) << error;
    // Redis calls run on handler threads, as the server runs them; SQLite's on the loop.
    const bool redis = std::string_view(GetParam()) == "redis";
    // Port 0 lets the system choose a free port, so test processes can run side by side. Bodies
    // over 4,096 bytes are refused, which OversizedBodyIsRefusedAndTheServerGoesOn relies on;
    // requests in the other tests have to stay below that to reach the check they are about.
    server_ = std::make_unique<GameServer>(*store_, kSecrets,
                                           GameServerOptions{.port = 0,
                                                             .max_body_bytes = 4096,
                                                             .worker_threads = redis ? 2 : 8,
                                                             .store_threads = redis ? 8 : 0});
    // Binding happens on the test thread, so a failure stops the setup here and port() is settled
    // before the client reads it.
    ASSERT_TRUE(server_->Bind());
    // Serve() keeps this thread busy until TearDown calls Stop(); the loop below waits for
    // running() so that no test sends a request too early.
    thread_ = std::thread([this] { server_->Serve(); });
    while (!server_->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  }

  // The order matters: Stop() lets Serve() return, the join waits for that, and the server goes
  // before the store it holds a reference to. The sink is removed only after both are gone, so
  // lines logged during shutdown are searched for the key and IV as well.
  void TearDown() override {
    client_.reset();
    server_->Stop();
    thread_.join();
    server_.reset();
    store_.reset();
    // The sink captures this fixture, so it has to be gone before the fixture is destroyed. From
    // here on log_lines_ no longer grows and can be read.
    SetLogSink({});
    for (const std::string& line : log_lines_) {
      EXPECT_EQ(line.find(kKey), std::string::npos) << line;
      EXPECT_EQ(line.find(kIv), std::string::npos) << line;
    }
    // The folder goes last, once the store that was opened in it has been released.
    std::filesystem::remove_all(dir_);
  }

  // A status of -1 means that no HTTP response arrived at all. It matches no expected code, so a
  // dropped connection shows up as a failed comparison and not as a read from an empty result.
  struct Answer {
    int status = 0;
    std::string body{};
    std::string content_type{};
  };

  // Sends the body exactly as given, which lets tests post broken encodings, repeated fields or
  // nothing at all. The overload below encodes a Form first.
  Answer Post(std::string_view path, const std::string& body) {
    auto result = client_->Post(std::string(path), body, "application/x-www-form-urlencoded");
    if (!result) return {.status = -1};
    return {result->status, result->body, result->get_header_value("Content-Type")};
  }
  Answer Post(std::string_view path, const Form& form) { return Post(path, Encode(form)); }
  // The question mark is added even when the query is empty, so the server must find its path
  // without it.
  Answer Get(std::string_view path, const Form& query) {
    auto result = client_->Get(std::string(path) + "?" + Encode(query));
    if (!result) return {.status = -1};
    return {result->status, result->body, result->get_header_value("Content-Type")};
  }

  // Totals left unset are left out of the form, which is how a test submits a device without a
  // valid mark for them.
  Answer Submit(const std::string& device_id, Totals totals) {
    return Post(kRankingPath, Submission(device_id, totals));
  }
  Answer Ranks(const std::string& device_id) {
    return Get(kRankingPath, {{"action", "GetRanking"}, {"device_id", device_id}});
  }
  // The completed ids are joined with '|', for example "8|7". The field is sent even when the
  // string is empty.
  Answer Update(const std::string& device_id, const std::string& completed) {
    return Post(kChallengePath, Form{{"action", "UpdateChallenges"},
                                     {"device_id", device_id},
                                     {"challenge_completed_ids", completed}});
  }
  // Enciphers with the test key and IV, so a test can wrap a wrong value properly and get it past
  // decryption to the checks that follow.
  std::string Cipher(std::string_view text) { return RequestCipher(kKey, kIv).Encrypt(text); }

  std::filesystem::path dir_;
  // Declared before server_, since members are destroyed in reverse order and the server must not
  // outlive its store.
  std::unique_ptr<ServerStore> store_;
  std::unique_ptr<GameServer> server_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
  // Filled through the sink and read only in TearDown, after the server thread has been joined.
  std::vector<std::string> log_lines_;
};

// --- cipher, tags, settings -----------------------------------------------------------------

TEST(RequestCipherTest, MatchesOpenSslCommandLineAndPadsWithZeros) {
  // One object serves all the calls below. Decrypting the same text twice gives the same answer,
  // so no chaining state may carry over from one call to the next.
  const RequestCipher cipher(kKey, kIv);
  // Reference values from `openssl enc -des-ede3-cbc -nopad` over the zero-padded bytes.
  EXPECT_EQ(cipher.Encrypt("1234|real"), "6d5b0bd63566f4b5655e07de327a9258");
  // Seven characters are padded with one zero byte to a block of eight, giving 16 hex digits. The
  // nine characters of "1234|real" need two blocks and so 32 digits.
  EXPECT_EQ(cipher.Encrypt("1234|re"), "cbb1cc8316f8fedd");
  // Exactly eight characters fill a block, and no extra padding block is added.
  EXPECT_EQ(cipher.Encrypt("0badcafe"), "6a66bd32f2c91e6a");
  EXPECT_EQ(cipher.Encrypt(""), "");
  // The edge of a block: 8 bytes stay one block (16 digits), while 9 bytes take two (32 digits).
  EXPECT_EQ(cipher.Encrypt("12345678").size(), 16u);
  EXPECT_EQ(cipher.Encrypt("123456789").size(), 32u);

  // The 16 decrypted bytes end in seven zeros, which must be stripped to give back the nine
  // characters.
  EXPECT_EQ(cipher.Decrypt("6d5b0bd63566f4b5655e07de327a9258"), "1234|real");
  // Hex digits are accepted in either case.
  EXPECT_EQ(cipher.Decrypt("6D5B0BD63566F4B5655E07DE327A9258"), "1234|real");
  // Empty input is a valid empty text here, not a failure. A submission with an empty total is
  // still refused as "not cipher text", so that refusal does not come from Decrypt.
  EXPECT_EQ(cipher.Decrypt(""), "");
  // In turn: an odd count of 31 digits, letters that are not hex, a space inside a string of
  // otherwise right length, and 8 digits, which are only half a block.
  for (const char* garbage : {"6d5b0bd63566f4b5655e07de327a925", "zz5b0bd63566f4b5",
                              "6d5b0bd63566f4b 5655e07de327a925", "6d5b0bd6"})
    EXPECT_FALSE(cipher.Decrypt(garbage)) << garbage;
}

TEST(TagTest, IsMd5OfTextAndSuffix) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  // The suffix is appended to the text before hashing. The game's totals travel under such names,
  // as points_field in the ranking tests shows.
  EXPECT_EQ(Tag("total_points", "qwerty"), "fd6ca0c049bd99d3ce16611568971e94");
}

TEST(LoadServerSecretsTest, ReadsTheGameKeysAndNamesProblemsWithoutValues) {
  const std::filesystem::path dir = MakeTempDir();
  // Each call replaces the same file. The stream is a temporary that closes at the end of its
  // statement, so the text is on disk before the path is returned.
  auto write = [&](const std::string& text) {
    std::ofstream(dir / "settings.toml") << text;
    return dir / "settings.toml";
  };
  std::string problem;
  // The extra "store" key shows that settings other than the three secrets do not stop the load.
  auto secrets = LoadServerSecrets(write("store = \"google\"\ntag_suffix = \"qwerty\"\n"
                                         "request_cipher_key = \"0123456789ABCDEFGHIJKLMN\"\n"
                                         "request_cipher_iv = \"abcdefgh\"\n"),
                                   &problem);
  ASSERT_TRUE(secrets) << problem;
  EXPECT_EQ(secrets->request_cipher_key, kKey);
  EXPECT_EQ(secrets->request_cipher_iv, kIv);
  EXPECT_EQ(secrets->tag_suffix, kSuffix);

  struct Case {
    const char* text;
    const char* problem;
  };
  // One fault per case: a key left out, a key of 23 characters where 24 are needed, a suffix in
  // capitals, and a string whose closing quote is missing. The last comes from the TOML parser, so
  // only the word "line" is expected of it.
  const Case cases[] = {
      {"tag_suffix = \"qwerty\"\nrequest_cipher_iv = \"abcdefgh\"\n",
       "'request_cipher_key' is missing"},
      {"tag_suffix = \"qwerty\"\nrequest_cipher_key = \"0123456789ABCDEFGHIJKLM\"\n"
       "request_cipher_iv = \"abcdefgh\"\n",
       "'request_cipher_key' must be 24 ASCII characters"},
      {"tag_suffix = \"QWERTY\"\nrequest_cipher_key = \"0123456789ABCDEFGHIJKLMN\"\n"
       "request_cipher_iv = \"abcdefgh\"\n",
       "'tag_suffix' must be 6 lower-case letters"},
      {"request_cipher_key = \"0123456789ABCDEFGHIJKLMN\nrequest_cipher_iv = 3\n", "line"},
  };
  for (const Case& c : cases) {
    // Without this, a message left from the case before could satisfy the search below.
    problem.clear();
    EXPECT_FALSE(LoadServerSecrets(write(c.text), &problem)) << c.text;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    // The text searched for is the first 23 characters of the key, so it would catch both the full
    // 24-character key and the shortened one from the second case.
    EXPECT_EQ(problem.find("0123456789ABCDEFGHIJKLM"), std::string::npos) << problem;
  }
  std::filesystem::remove_all(dir);
}

// --- ranking ------------------------------------------------------------------------------

TEST_P(ServerTest, SubmissionIsStoredAndAnsweredOk) {
  const Answer answer = Submit("0badcafe", {.points = 1234, .feet = 5012, .average = 251});
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "OK");
  const auto player = store_->FindPlayer("0badcafe");
  ASSERT_TRUE(player);
  EXPECT_EQ(player->device_type, "Google");
  // Submit() passes only the three totals; the games opened, seconds played and device type
  // checked here are what Submission() puts into the form by itself.
  EXPECT_EQ(player->total_games_opened, 4);
  EXPECT_EQ(player->total_sec_played, 120);
  EXPECT_EQ(player->total_points, 1234);
  EXPECT_EQ(player->feet_pulled, 5012);
  EXPECT_EQ(player->avg_pull, 251);

  // A device whose feet mark went invalid leaves the field out: the last good value stays.
  // Without device_type (a build with no store flag) the stored one stays too.
  Form second = Submission("0badcafe", {.points = 1300, .average = 240});
  std::erase_if(second, [](const auto& field) { return field.first == "device_type"; });
  EXPECT_EQ(Post(kRankingPath, second).body, "OK");
  const auto updated = store_->FindPlayer("0badcafe");
  EXPECT_EQ(updated->total_points, 1300);
  EXPECT_EQ(updated->feet_pulled, 5012);
  // The average drops from 251 to 240, so the newest value replaces the old one even when it is
  // lower.
  EXPECT_EQ(updated->avg_pull, 240);
  EXPECT_EQ(updated->device_type, "Google");
  // Both posts count, although the second left fields out.
  EXPECT_EQ(updated->submissions, 2);
}

TEST_P(ServerTest, MalformedSubmissionsGet400AndStoreNothing) {
  // A known record to compare with at the end. The bad forms use the same device id and mostly
  // carry 99999 points, so any of them getting through would change the 10 points or the count of
  // one submission.
  ASSERT_EQ(Submit("0badcafe", {.points = 10, .feet = 20, .average = 5}).body, "OK");
  const std::string points_field = Tag("total_points", kSuffix);

  struct Case {
    const char* what;
    Form form;
    const char* reason;
  };
  // Takes the form by value, so the original stays as it was for the next case. It replaces the
  // first field of that name and otherwise appends one: the good form has no feet total, so the
  // "negative feet" case takes the appending path.
  auto with = [](Form form, const std::string& name, const std::string& value) {
    for (auto& field : form)
      if (field.first == name) {
        field.second = value;
        return form;
      }
    form.emplace_back(name, value);
    return form;
  };
  const Form good = Submission("0badcafe", {.points = 99999});
  // Values enciphered with the right key get past decryption and show the later checks: the
  // "|real" mark, then the number, then the range. For "half block", 10 characters give 32 hex
  // digits, and cutting them to 24 leaves one and a half blocks. With the other key the decrypted
  // bytes are arbitrary, so only "bad total_points" is expected, not which check refuses them.
  const Case cases[] = {
      {"upper-case id", with(good, "device_id", "0BADCAFE"), "bad device_id"},
      {"short id", with(good, "device_id", "0badcaf"), "bad device_id"},
      {"long id", with(good, "device_id", "0badcafe0"), "bad device_id"},
      {"not hex", with(good, "device_id", "0badcafg"), "bad device_id"},
      {"no id",
       Form{{"action", "SubmitRanking"}, {"total_games_opened", "1"}, {"total_sec_played", "1"}},
       "bad device_id"},
      {"device type", with(good, "device_type", "Windows"), "bad device_type"},
      {"games opened", with(good, "total_games_opened", "four"), "bad total_games_opened"},
      {"seconds", with(good, "total_sec_played", "12.5"), "bad total_sec_played"},
      {"negative games", with(good, "total_games_opened", "-1"), "bad total_games_opened"},
      {"negative seconds", with(good, "total_sec_played", "-60"), "bad total_sec_played"},
      {"seconds past 10^12", with(good, "total_sec_played", "1000000000001"),
       "bad total_sec_played"},
      {"18-digit points", with(good, points_field, Cipher("999999999999999999|real")),
       "outside 0 to 10^12"},
      {"negative points", with(good, points_field, Cipher("-5|real")), "outside 0 to 10^12"},
      {"negative feet", with(good, Tag("feet_pulled", kSuffix), Cipher("-1|real")),
       "outside 0 to 10^12"},
      {"wrong suffix", with(good, points_field, Cipher("99999|fake")), "not marked real"},
      {"no suffix", with(good, points_field, Cipher("99999")), "not marked real"},
      {"not a number", with(good, points_field, Cipher("lots|real")), "not a number"},
      {"fraction", with(good, points_field, Cipher("12.5|real")), "not a number"},
      {"plain text", with(good, points_field, "99999|real"), "not cipher text"},
      {"garbage hex", with(good, points_field, "zzzzzzzzzzzzzzzz"), "not cipher text"},
      {"half block", with(good, points_field, Cipher("99999|real").substr(0, 24)),
       "not cipher text"},
      {"empty", with(good, points_field, ""), "not cipher text"},
      {"other key",
       with(good, points_field,
            RequestCipher("ABCDEFGHIJKLMN0123456789", kIv).Encrypt("99999|real")),
       "bad total_points"},
  };
  for (const Case& c : cases) {
    const Answer answer = Post(kRankingPath, c.form);
    EXPECT_EQ(answer.status, 400) << c.what;
    // The body is searched for the reason, so the server may add words around it.
    EXPECT_NE(answer.body.find(c.reason), std::string::npos) << c.what << ": " << answer.body;
  }
  // The repeated device_id has the same value as the first, yet the form is refused: a field may
  // appear only once, whatever it holds.
  const Answer duplicate = Post(kRankingPath, Encode(good) + "&device_id=0badcafe");
  EXPECT_EQ(duplicate.status, 400);
  // Broken percent escapes: the first has no hex digits, the second ends after one digit. The
  // field x is otherwise unknown, so it is the encoding that is refused.
  EXPECT_EQ(Post(kRankingPath, Encode(good) + "&x=%zz").status, 400);
  EXPECT_EQ(Post(kRankingPath, Encode(good) + "&x=%4").status, 400);
  std::string many_fields = Encode(good);
  // Forty short fields add under 200 bytes, far from the 4,096 limit, so the 400 comes from the
  // number of fields and not from the size of the body.
  for (int i = 0; i < 40; ++i) many_fields += "&f" + std::to_string(i) + "=";
  EXPECT_EQ(Post(kRankingPath, many_fields).status, 400);
  // The fields are good, but a submission changes the store and is taken by POST only.
  EXPECT_EQ(Get(kRankingPath, good).status, 405);
  EXPECT_EQ(Post(kRankingPath, Form{{"action", "DropRanking"}}).status, 400);
  // The explicit std::string picks the overload that sends a raw body; an empty one names no
  // action.
  EXPECT_EQ(Post(kRankingPath, std::string()).status, 400);

  // The record from the start must be untouched: still 10 points, one submission and one player.
  const auto player = store_->FindPlayer("0badcafe");
  EXPECT_EQ(player->total_points, 10);
  EXPECT_EQ(player->submissions, 1);
  EXPECT_EQ(store_->PlayerCount(), 1);
}

TEST_P(ServerTest, OversizedBodyIsRefusedAndTheServerGoesOn) {
  const Answer answer =
      Post(kRankingPath, Encode(Submission("0badcafe")) + "&pad=" + std::string(8000, 'a'));
  // The padding alone is 8,000 bytes against a limit of 4,096, so the request is turned away for
  // its size before anything is stored.
  EXPECT_EQ(answer.status, 413);
  EXPECT_EQ(answer.body, "request body too large");
  EXPECT_FALSE(store_->FindPlayer("0badcafe"));
  // Sent through the same client, to show that a refused body leaves the server able to answer the
  // next request.
  EXPECT_EQ(Submit("0badcafe", {}).body, "OK");
  EXPECT_EQ(Get("/game_requests/other.php", {}).status, 404);
}

TEST_P(ServerTest, RanksShareAPlaceOnTiesAndCountFromOne) {
  ASSERT_EQ(Submit("0000000a", {.points = 100, .feet = 900, .average = 300}).body, "OK");
  ASSERT_EQ(Submit("0000000b", {.points = 200, .feet = 900, .average = 100}).body, "OK");
  ASSERT_EQ(Submit("0000000c", {.points = 200, .feet = 500, .average = 200}).body, "OK");
  ASSERT_EQ(Submit("0000000d", {.points = 50, .feet = 1000, .average = 200}).body, "OK");
  ASSERT_EQ(Submit("0000000e", {}).body, "OK");  // every mark invalid: no values at all

  struct Case {
    const char* device_id;
    const char* answer;
  };
  // A place is one more than the number of players with a strictly better value. For points (200,
  // 200, 100, 50), b and c share 1, a is 3 and d is 4; place 2 is skipped. For feet (1000, 900,
  // 900, 500) the places are 1, 2, 2 and 4. A player without a value gets 0 but still counts among
  // the 5 players.
  const Case cases[] = {
      {"0000000a", "total_players:5:total_points_rank:3:feet_pulled_rank:2:avg_pull_rank:1"},
      {"0000000b", "total_players:5:total_points_rank:1:feet_pulled_rank:2:avg_pull_rank:4"},
      {"0000000c", "total_players:5:total_points_rank:1:feet_pulled_rank:4:avg_pull_rank:2"},
      {"0000000d", "total_players:5:total_points_rank:4:feet_pulled_rank:1:avg_pull_rank:2"},
      {"0000000e", "total_players:5:total_points_rank:0:feet_pulled_rank:0:avg_pull_rank:0"},
  };
  for (const Case& c : cases) {
    const Answer answer = Ranks(c.device_id);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, c.answer) << c.device_id;
  }
  // A better score moves the player up and the others down.
  ASSERT_EQ(Submit("0000000d", {.points = 500}).body, "OK");
  // The 500 points lift d from 4 to 1. Its feet and average were left out of the second form, so
  // those places stay 1 and 2.
  EXPECT_EQ(Ranks("0000000d").body,
            "total_players:5:total_points_rank:1:feet_pulled_rank:1:avg_pull_rank:2");
  EXPECT_EQ(Ranks("0000000b").body,
            "total_players:5:total_points_rank:2:feet_pulled_rank:2:avg_pull_rank:4");

  // A well-formed id that was never submitted is 404; an id in the wrong form is 400 and is not
  // looked up as a player.
  EXPECT_EQ(Ranks("0000000f").status, 404);
  EXPECT_EQ(Ranks("0000000F").status, 400);
  EXPECT_EQ(Ranks("' OR 1=1 --").status, 400);
  // Reading ranks is a GET, the reverse of submitting them.
  EXPECT_EQ(Post(kRankingPath, Form{{"action", "GetRanking"}, {"device_id", "0000000a"}}).status,
            405);
}

// The order-statistic trees and the indexed COUNT must give the same places, through
// inserts, improvements, set-backs, ties and a reopened database.
TEST(ServerStoreTest, MemoryRanksMatchSqlCountsAndSurviveReopening) {
  const std::filesystem::path dir = MakeTempDir();
  std::string error;
  // Two separate databases receive the same submissions and differ only in where the ranks come
  // from, so any difference between them points at the ranking code.
  auto memory = ServerStore::Open(dir / "memory.db", {.rank_source = RankSource::memory}, &error);
  auto sql = ServerStore::Open(dir / "sql.db", {.rank_source = RankSource::sql}, &error);
  ASSERT_TRUE(memory && sql) << error;

  // The fixed seed repeats the same submissions on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::vector<std::string> ids;
  // Sixty rounds over 40 ids: rounds 40 to 59 submit the first 20 players a second time, which
  // exercises replaced values, better and worse.
  for (int i = 0; i < 60; ++i) {
    char id[9];
    std::snprintf(id, sizeof id, "%08x", 0x1000 + i % 40);  // 40 players, many resubmit
    // Only 31 different values for 40 players make ties likely. leave_out is zero one time in
    // five, and the field is then not submitted.
    std::uniform_int_distribution<int> value(0, 30), leave_out(0, 4);
    PlayerSubmission submission{.device_id = id};
    if (leave_out(random)) submission.total_points = value(random);
    if (leave_out(random)) submission.feet_pulled = value(random) * 10;
    // Averages run from -5 to 25, so negative values have to be ordered properly too.
    if (leave_out(random)) submission.avg_pull = value(random) - 5;
    ASSERT_TRUE(memory->SubmitPlayer(submission));
    ASSERT_TRUE(sql->SubmitPlayer(submission));
    ids.emplace_back(id);
  }
  // Compares all places for each id; ids submitted twice are simply checked twice. A failed ASSERT
  // inside leaves only this lambda, and the test itself goes on.
  auto same = [&](ServerStore& a, ServerStore& b) {
    for (const std::string& id : ids) {
      const auto x = a.Ranks(id), y = b.Ranks(id);
      ASSERT_TRUE(x && y);
      EXPECT_EQ(x->total_players, 40);
      EXPECT_EQ(x->total_players, y->total_players);
      EXPECT_EQ(x->total_points_rank, y->total_points_rank) << id;
      EXPECT_EQ(x->feet_pulled_rank, y->feet_pulled_rank) << id;
      EXPECT_EQ(x->avg_pull_rank, y->avg_pull_rank) << id;
    }
  };
  same(*memory, *sql);
  // Closed before the file is opened again, so the new store can know only what was written to
  // disk.
  memory.reset();
  auto reopened = ServerStore::Open(dir / "memory.db", {}, &error);
  ASSERT_TRUE(reopened) << error;
  same(*reopened, *sql);

  // Seeding rebuilds the trees from the database.
  ASSERT_EQ(reopened->SeedPlayers(500, 3), 500);
  ASSERT_EQ(sql->SeedPlayers(500, 3), 500);
  // ids held 60 entries with repeats; it is rebuilt as the 40 distinct players submitted above.
  ids.clear();
  for (int i = 0; i < 40; ++i) {
    char id[9];
    std::snprintf(id, sizeof id, "%08x", 0x1000 + i);
    ids.emplace_back(id);
  }
  // The 500 seeded players come on top of the 40 submitted ones, so none of the seeded ids may
  // fall on an existing player.
  for (const std::string& id : ids) EXPECT_EQ(reopened->Ranks(id)->total_players, 540);
  std::filesystem::remove_all(dir);
}

TEST(ServerStoreTest, ARefusedFileIsReportedNotOpened) {
  const std::filesystem::path dir = MakeTempDir();
  // Filled with 'x', the file lacks the SQLite header. It must be refused with its name in the
  // message, not treated as an empty database.
  std::ofstream(dir / "junk.db") << std::string(4096, 'x');
  std::string error;
  EXPECT_FALSE(ServerStore::Open(dir / "junk.db", {}, &error));
  EXPECT_NE(error.find("junk.db"), std::string::npos);
  // SQLite can create a missing file but not the folders above it, so this path cannot be opened.
  EXPECT_FALSE(ServerStore::Open(dir / "no" / "such" / "folder.db", {}, &error));
  std::filesystem::remove_all(dir);
}

TEST_P(ServerTest, ConcurrentSubmissionsAreAllStored) {
  std::vector<std::thread> threads;
  std::mutex failures_mutex;
  std::vector<std::string> failures;
  for (int t = 0; t < 6; ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference, which holds because every thread is joined before the test ends.
    threads.emplace_back([&, t] {
      // Each thread has its own client, so the requests arrive on separate connections and can
      // overlap at the server.
      httplib::Client client("127.0.0.1", server_->port());
      for (int i = 0; i < 40; ++i) {
        char id[9];
        // Two digits for the thread and six for the round keep all 240 ids distinct: thread 5 in
        // round 39 sends "05000027".
        std::snprintf(id, sizeof id, "%02x%06x", t, i);
        auto result = client.Post(kRankingPath.data(),
                                  Encode(Submission(id, {.points = i, .feet = t, .average = i})),
                                  "application/x-www-form-urlencoded");
        if (!result || result->body != "OK") {
          // Several threads may fail at once, so the list is guarded here; after the joins it is
          // read without the lock.
          std::lock_guard lock(failures_mutex);
          failures.emplace_back(id);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The message, front() included, is evaluated only when the check fails, so front() is not
  // called on an empty list.
  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first " << failures.front();
  EXPECT_EQ(store_->PlayerCount(), 240);
  // Thread 5, round 39 has the highest value in every total: 39 points, 5 feet and an average of
  // 39. Others hold the same values, and players tied at the top all get place 1.
  EXPECT_EQ(Ranks("05000027").body,
            "total_players:240:total_points_rank:1:feet_pulled_rank:1:avg_pull_rank:1");
}

// --- challenges ---------------------------------------------------------------------------

TEST_P(ServerTest, UpdateListsOthersChallengesAndDropsReportedCompletions) {
  // This challenge has no creator, so it is open to every device. Ids are given in the order of
  // adding, from 1.
  ASSERT_TRUE(store_->AddChallenge(
      {.vehicle_class = "Super Farm", .comp_level = "State", .feet_pulled = 310}));
  ASSERT_TRUE(store_->AddChallenge({.vehicle_class = "Super Stock",
                                    .comp_level = "Grand National",
                                    .feet_pulled = 98,
                                    .created_by = "0000000b"}));
  ASSERT_TRUE(store_->AddChallenge({.vehicle_class = "Garden",
                                    .comp_level = "County",
                                    .feet_pulled = 150,
                                    .created_by = "0000000a"}));

  // Each entry is id:class:level:feet, and entries are joined with '|'. Device a does not see
  // challenge 3, which it set itself; device b likewise does not see 2.
  EXPECT_EQ(Update("0000000a", "").body, "1:Super Farm:State:310|2:Super Stock:Grand National:98");
  EXPECT_EQ(Update("0000000b", "").body, "1:Super Farm:State:310|3:Garden:County:150");

  // Reported completions stop being listed; junk, unknown ids and the device's own challenge
  // are ignored rather than refused.
  const Answer after = Update("0000000a", "2|junk||99|3|-1|1 OR 1=1");
  EXPECT_EQ(after.status, 200);
  EXPECT_EQ(after.body, "1:Super Farm:State:310");
  // The completion was stored: an empty report afterwards does not bring challenge 2 back.
  EXPECT_EQ(Update("0000000a", "").body, "1:Super Farm:State:310");
  // Completions belong to one device; what a has beaten is still open to b.
  EXPECT_EQ(Update("0000000b", "").body, "1:Super Farm:State:310|3:Garden:County:150");
  EXPECT_EQ(Update("0000000a", "1").body, "");

  const auto beaten = store_->CompletedChallenges("0000000a", 10);
  ASSERT_TRUE(beaten);
  // Just challenges 2 and 1; the ignored items left no record.
  EXPECT_EQ(beaten->size(), 2u);

  EXPECT_EQ(Update("0000000A", "").status, 400);
  EXPECT_EQ(Get(kChallengePath, {{"action", "UpdateChallenges"}, {"device_id", "0000000a"}}).status,
            405);
  EXPECT_EQ(Post(kChallengePath, Form{{"action", "update"}, {"device_id", "0000000a"}}).status,
            400);
}

TEST_P(ServerTest, UpdateListsTheNewestChallengesOldestFirst) {
  for (int feet = 101; feet <= 108; ++feet)
    ASSERT_TRUE(store_->AddChallenge(
        {.vehicle_class = "Pro Stock", .comp_level = "National", .feet_pulled = feet}));
  // The fixture lists at most five per device.
  EXPECT_EQ(Update("0000000a", "").body,
            "4:Pro Stock:National:104|5:Pro Stock:National:105|6:Pro Stock:National:106|"
            "7:Pro Stock:National:107|8:Pro Stock:National:108");
  // Completed challenges are taken out before the limit is applied. Without 8 and 7 the five
  // newest are 2 to 6, so older ones move in to fill the list.
  EXPECT_EQ(Update("0000000a", "8|7").body,
            "2:Pro Stock:National:102|3:Pro Stock:National:103|4:Pro Stock:National:104|"
            "5:Pro Stock:National:105|6:Pro Stock:National:106");
}

TEST_P(ServerTest, SubmitChallengeSetsAChallengeForOtherPlayers) {
  // The link is opened in a browser, so it is a GET although it stores something. Names carry
  // underscores for spaces, and the device id is enciphered.
  const Form link = {{"action", "SubmitChallenge"},
                     {"device_id", Cipher("0000000a")},
                     {"vehicle_class", "Super_Stock"},
                     {"comp_level", "Grand_National"},
                     {"feet_pulled", "98"}};
  const Answer page = Get(kChallengePath, link);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("Super Stock at Grand National, 98 ft"), std::string::npos);
  // The challenge is stored with spaces in its names, as the game expects to read them, and is
  // offered to the other device but not to the one that set it.
  EXPECT_EQ(Update("0000000b", "").body, "1:Super Stock:Grand National:98");
  EXPECT_EQ(Update("0000000a", "").body, "");

  // The same link twice (a reload) sets nothing new.
  EXPECT_NE(Get(kChallengePath, link).body.find("already set"), std::string::npos);
  EXPECT_EQ(Update("0000000b", "").body, "1:Super Stock:Grand National:98");

  auto with = [&](const std::string& name, const std::string& value) {
    Form form = link;
    for (auto& field : form)
      if (field.first == name) field.second = value;
    return form;
  };
  // Each form differs from the good link in one field. Cipher("0000000A") decrypts properly and is
  // refused for its capital letter, so the id's form is checked again after decryption. Names must
  // match in case too.
  const Form refused[] = {
      with("device_id", "0000000a"),  // the link carries the id enciphered
      with("device_id", Cipher("0000000A")),
      with("device_id", "nothex"),
      with("vehicle_class", "Super Stock Truckx"),
      with("vehicle_class", "super_stock"),
      with("comp_level", "World"),
      with("feet_pulled", "0"),
      with("feet_pulled", "1001"),
      with("feet_pulled", "98.5"),
      with("feet_pulled", ""),
  };
  for (const Form& form : refused) {
    const Answer answer = Get(kChallengePath, form);
    EXPECT_EQ(answer.status, 400) << Encode(form);
    // A person sees this answer in the browser, so refusals are HTML pages as well.
    EXPECT_EQ(answer.content_type, "text/html; charset=utf-8");
  }
  EXPECT_EQ(Update("0000000b", "").body, "1:Super Stock:Grand National:98");
}

// One device can set only so many challenges, so it cannot fill everybody's open list; a
// reload of a link it set before is still answered as before.
TEST_P(ServerTest, ADeviceSetsAtMostTenChallenges) {
  // Each distance makes a different challenge; the same distance again makes a link that was
  // already used.
  auto link = [&](int feet) {
    return Form{{"action", "SubmitChallenge"},
                {"device_id", Cipher("0000000a")},
                {"vehicle_class", "Garden"},
                {"comp_level", "County"},
                {"feet_pulled", std::to_string(feet)}};
  };
  for (int feet = 100; feet < 110; ++feet) ASSERT_EQ(Get(kChallengePath, link(feet)).status, 200);
  // The ten distances 100 to 109 are set, so this new one is the eleventh and is refused with 429.
  const Answer refused = Get(kChallengePath, link(200));
  EXPECT_EQ(refused.status, 429);
  EXPECT_NE(refused.body.find("the most one player may set"), std::string::npos);
  // The device is already at its limit, so this answer requires the search for an existing
  // challenge to come before the count against the limit.
  EXPECT_NE(Get(kChallengePath, link(105)).body.find("already set"), std::string::npos);
  const Answer other = Get(kChallengePath, Form{{"action", "SubmitChallenge"},
                                                {"device_id", Cipher("0000000b")},
                                                {"vehicle_class", "Garden"},
                                                {"comp_level", "County"},
                                                {"feet_pulled", "200"}});
  EXPECT_EQ(other.status, 200) << "the cap is per device";
}

TEST_P(ServerTest, PagesEscapeEveryValue) {
  // The protocol only lets known names in; a record written past it must still be shown as
  // text, never as markup.
  ASSERT_TRUE(store_->AddChallenge({.vehicle_class = "<script>alert(1)</script>",
                                    .comp_level = "\"State\" & 'County'",
                                    .feet_pulled = 1}));
  const Answer page =
      Get(kChallengePath, {{"action", "ViewChallenges"}, {"device_id", Cipher("0000000a")}});
  EXPECT_EQ(page.status, 200);
  // Both checks are needed: the raw tag must be absent, and the escaped text must be present, or a
  // page that simply dropped the value would pass.
  EXPECT_EQ(page.body.find("<script>"), std::string::npos);
  EXPECT_NE(page.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.body.find("&quot;State&quot; &amp; &#39;County&#39;"), std::string::npos);
  // The page shows the id after decryption, not the cipher text from the link.
  EXPECT_NE(page.body.find("Player 0000000a"), std::string::npos);

  const Answer refused = Get(kChallengePath, {{"action", "SubmitChallenge"},
                                              {"device_id", Cipher("0000000a")},
                                              {"vehicle_class", "<b>x</b>"},
                                              {"comp_level", "State"},
                                              {"feet_pulled", "5"}});
  EXPECT_EQ(refused.status, 400);
  // The refusal must not repeat the bad class name as markup.
  EXPECT_EQ(refused.body.find("<b>"), std::string::npos);
  EXPECT_EQ(Get(kChallengePath, {{"action", "ViewChallenges"}, {"device_id", "<i>"}}).status, 400);
}

// Every field of every action carries an injection attempt; afterwards the tables are whole
// and hold exactly what the valid requests put there.
TEST_P(ServerTest, SqlInjectionInEveryFieldIsHarmless) {
  const std::string attack = "0'); DROP TABLE players; --";
  // Player a and one ordinary challenge exist first, so damage to either table would show in the
  // checks at the end.
  ASSERT_EQ(Submit("0000000a", {.points = 5}).body, "OK");
  ASSERT_TRUE(store_->AddChallenge(
      {.vehicle_class = "Garden", .comp_level = "County", .feet_pulled = 100}));

  Form submission = Submission("0000000b", {.points = 7});
  const std::string injected_fields[] = {"device_id", "device_type", "total_games_opened",
                                         "total_sec_played"};
  for (const std::string& name : injected_fields) {
    Form form = submission;
    for (auto& field : form)
      if (field.first == name) field.second = attack;
    EXPECT_EQ(Post(kRankingPath, form).status, 400) << name;
  }
  // Built without points, so the field added below is the only one of its name and the refusal is
  // not for a repeated field.
  Form cipher_attack = Submission("0000000b");
  // Enciphered and marked "|real", the injection text passes decryption and the mark and has to be
  // stopped by the number check.
  cipher_attack.emplace_back(Tag("total_points", kSuffix), Cipher(attack + "|real"));
  EXPECT_EQ(Post(kRankingPath, cipher_attack).status, 400);
  Form extra = Submission("0000000b", {.points = 7});
  extra.emplace_back(attack, attack);  // unknown fields are ignored
  EXPECT_EQ(Post(kRankingPath, extra).body, "OK");
  EXPECT_EQ(Get(kRankingPath, {{"action", attack}, {"device_id", "0000000a"}}).status, 400);
  EXPECT_EQ(Ranks(attack).status, 400);
  EXPECT_EQ(Update(attack, "1").status, 400);
  // An update ignores items that are not ids, so the injected list is answered with 200 and
  // completes nothing.
  EXPECT_EQ(Update("0000000c", attack + "|1) OR (1=1").status, 200);
  for (const char* field : {"device_id", "vehicle_class", "comp_level", "feet_pulled"}) {
    Form link = {{"action", "SubmitChallenge"},
                 {"device_id", Cipher("0000000c")},
                 {"vehicle_class", "Garden"},
                 {"comp_level", "County"},
                 {"feet_pulled", "120"}};
    // The device id is enciphered even when it holds the injection text, so it is refused for its
    // content and not for failing to decrypt.
    for (auto& item : link)
      if (item.first == field) item.second = item.first == "device_id" ? Cipher(attack) : attack;
    EXPECT_EQ(Get(kChallengePath, link).status, 400) << field;
  }

  // Text that reaches the database through the store is bound, never spliced into SQL.
  ASSERT_TRUE(store_->AddChallenge(
      {.vehicle_class = attack, .comp_level = "x'--", .feet_pulled = 3, .created_by = "0000000d"}));
  // The store returns both challenges, including the one with strange names, while the update at
  // the end lists only the first. The filter on known names therefore sits in the answer to the
  // game, above the store.
  const auto listed = store_->OpenChallenges("0000000a");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ(listed->back().vehicle_class, attack);
  // Only a and b submitted a ranking. An update from c or a challenge created by d does not make
  // them players.
  EXPECT_EQ(store_->PlayerCount(), 2);
  EXPECT_EQ(store_->FindPlayer("0000000a")->total_points, 5);
  EXPECT_EQ(store_->FindPlayer("0000000b")->total_points, 7);
  // Records with names the game does not know are never listed to it.
  EXPECT_EQ(Update("0000000c", "").body, "1:Garden:County:100");
}

// --- the public leaderboard ----------------------------------------------------------------

// The rows of a leaderboard page as "place|label|total" lines, read back from its table.
std::vector<std::string> Rows(const std::string& page) {
  // Each row begins at its rank cell; from there the text of three cells is collected as it stands
  // in the HTML, with entities left unconverted. The functions below compare these strings, so a
  // change to the table's markup or cell order has to be matched here.
  std::vector<std::string> rows;
  size_t at = 0;
  while ((at = page.find("<td class=\"num rank\">", at)) != std::string::npos) {
    std::string row;
    for (int cell = 0; cell < 3; ++cell) {
      const size_t open = page.find('>', at) + 1;
      const size_t close = page.find("</td>", open);
      row += (cell ? "|" : "") + page.substr(open, close - open);
      at = page.find("<td", close);
      // A row that ends before its third cell is dropped and the reading stops. After the third
      // cell a missing next cell is normal: the outer search then finds nothing and ends the loop.
      if (cell < 2 && at == std::string::npos) return rows;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_P(ServerTest, TheLeaderboardRanksTiesTogetherAndNeverShowsAWholeDeviceId) {
  ASSERT_EQ(Submit("a1b2c3d4", {.points = 100, .feet = 900, .average = 300}).body, "OK");
  ASSERT_EQ(Submit("b2c3d4e5", {.points = 200, .feet = 900, .average = 100}).body, "OK");
  ASSERT_EQ(Submit("c3d4e5f6", {.points = 1200, .feet = 500}).body, "OK");
  ASSERT_EQ(Submit("d4e5f6a7", {.points = 50, .feet = 1000}).body, "OK");
  ASSERT_EQ(Submit("e5f6a7b8", {}).body, "OK");  // holds no total: on no board

  // All submissions come before the first view, because a page may be answered from the cache for
  // some time.
  auto result = client_->Get("/leaderboard?by=feet_pulled");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->get_header_value("Content-Security-Policy"), kPageSecurityPolicy);
  // Two players tie at 900 ft and share place 2, so the next is 4. The label is made of the first
  // four characters of the id in capitals: d4e5f6a7 becomes "Puller D4E5".
  EXPECT_EQ(Rows(result->body),
            (std::vector<std::string>{"1|Puller D4E5|1,000 ft", "2|Puller A1B2|900 ft",
                                      "2|Puller B2C3|900 ft", "4|Puller C3D4|500 ft"}));
  // Five devices submitted, but only the four with a feet total are counted on this board.
  EXPECT_NE(result->body.find("4 players ranked"), std::string::npos);
  for (const char* id : {"a1b2c3d4", "b2c3d4e5", "c3d4e5f6", "d4e5f6a7", "e5f6a7b8"})
    EXPECT_EQ(result->body.find(id), std::string::npos) << id;

  // The default board is total points; a player without an average is not on that board.
  EXPECT_EQ(Rows(client_->Get("/leaderboard")->body).front(), "1|Puller C3D4|1,200 points");
  // Only the first two players submitted an average.
  EXPECT_EQ(Rows(client_->Get("/leaderboard?by=avg_pull")->body).size(), 2u);
}

TEST_P(ServerTest, LeaderboardPagesHoldFiftyAndCarryTiesAcrossTheirEdge) {
  // 120 players: the 45th to 60th best all at 1,000 points, straddling the edge of page 1.
  for (int i = 0; i < 120; ++i) {
    char id[9];
    std::snprintf(id, sizeof id, "%08x", 0x10000000 + i);
    // The first 44 players hold 5000 down to 4957, the next 16 hold 1000, and the last 60 hold 840
    // down to 781. The tied group therefore starts at place 45 and the next place after it is 61.
    const int64_t points = i < 44 ? 5000 - i : i < 60 ? 1000 : 900 - i;
    ASSERT_EQ(Submit(id, {.points = points}).body, "OK");
  }
  const std::vector<std::string> first = Rows(client_->Get("/leaderboard?page=1")->body);
  const std::vector<std::string> second = Rows(client_->Get("/leaderboard?page=2")->body);
  const std::vector<std::string> third = Rows(client_->Get("/leaderboard?page=3")->body);
  ASSERT_EQ(first.size(), 50u);
  ASSERT_EQ(second.size(), 50u);
  ASSERT_EQ(third.size(), 20u);
  EXPECT_TRUE(first.back().starts_with("45|")) << first.back();
  // Positions 45 to 50 of the tied group are on page 1 and 51 to 60 on page 2. The place must be
  // counted over the whole board, or page 2 would begin at 51.
  EXPECT_TRUE(second.front().starts_with("45|")) << second.front();
  // Index 10 on page 2 is position 61, the first player below the tie.
  EXPECT_TRUE(second[10].starts_with("61|")) << second[10];
  // A page number that is valid but too high gets an empty board with a note, unlike the malformed
  // numbers in the next test.
  const std::string past = client_->Get("/leaderboard?page=4")->body;
  EXPECT_TRUE(Rows(past).empty());
  EXPECT_NE(past.find("past the end"), std::string::npos);
}

TEST_P(ServerTest, BadLeaderboardQueriesGetAStyledRefusalThatEchoesNothing) {
  const std::string long_junk(6000, 'x');
  // Repeated and unknown parameters are refused here, whereas the ranking form ignores unknown
  // fields. "2%00" decodes to a 2 followed by a zero byte, so reading only the leading digit would
  // wrongly accept it.
  const char* queries[] = {"by=bogus",         "by=total_points&by=avg_pull",
                           "page=0",           "page=-1",
                           "page=abc",         "page=1e3",
                           "page=99999999999", "page=2%00",
                           "color=red",        "by=<script>alert(1)</script>"};
  for (const char* query : queries) {
    SCOPED_TRACE(query);
    auto result = client_->Get(std::string("/leaderboard?") + query);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    EXPECT_NE(result->body.find("<style>"), std::string::npos) << "in the game's look";
    EXPECT_EQ(result->body.find("<script"), std::string::npos);
    EXPECT_EQ(result->body.find("bogus"), std::string::npos) << "nothing of the query shown";
  }
  auto long_query = client_->Get("/leaderboard?page=" + long_junk);
  ASSERT_TRUE(long_query);
  // Any 4xx will do, so the test does not depend on whether the HTTP layer or the page code turns
  // the long address away.
  EXPECT_GE(long_query->status, 400);
  EXPECT_LT(long_query->status, 500);
  EXPECT_EQ(client_->Post("/leaderboard", "", "text/plain")->status, 405);
}

TEST(LeaderboardPagesTest, ViewsWithinTheCacheTimeAreNotReadFromTheStore) {
  const std::filesystem::path dir = MakeTempDir();
  std::string error;
  auto store = ServerStore::Open(dir / "server.db", {}, &error);
  ASSERT_TRUE(store) << error;
  ASSERT_TRUE(store->SubmitPlayer({.device_id = "a1b2c3d4", .total_points = 10}));
  const LeaderboardPages cached(*store, std::chrono::hours(1));
  const LeaderboardPages fresh(*store, std::chrono::milliseconds(0));
  // This first view fills the cache, so it has to come before the second submission.
  const std::string before = cached.Serve("GET", "").body;
  // Both objects agree at the start, so the difference further down can come only from the cache
  // time.
  EXPECT_EQ(fresh.Serve("GET", "").body, before);
  ASSERT_TRUE(store->SubmitPlayer({.device_id = "b2c3d4e5", .total_points = 20}));
  EXPECT_EQ(cached.Serve("GET", "").body, before);
  // With a cache time of zero the new player with 20 points appears at once, while the one-hour
  // copy above still shows the old board.
  EXPECT_EQ(Rows(fresh.Serve("GET", "").body).front(), "1|Puller B2C3|20 points");
  // Both page objects refer to this store, so nothing may be served from them after this line.
  store.reset();
  std::filesystem::remove_all(dir);
}

// The names choose the store in FreshStore() and the thread counts in SetUp(). They also become
// part of the test names, where GoogleTest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, ServerTest, ::testing::Values("sqlite", "redis"),
                         [](const auto& store) { return std::string(store.param); });

}  // namespace
}  // namespace fp::server
