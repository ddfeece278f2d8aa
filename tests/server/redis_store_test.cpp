// The Redis store beyond the protocol tests both stores pass: the same records, places and
// leaderboards as SQLite, Redis gone and back, a kill without warning during a load, someone
// else's keys, two front ends on one Redis, the start-up errors, and migration from SQLite.
// Every test runs a real redis-server of its own.
#include "server/game_server.h"
#include "server/protocol_forms.h"
#include "server/redis_client.h"
#include "server/server_store.h"

#include "support/redis_process.h"
#include "support/server_process.h"
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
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

using test::ReadFile;
using test::RunServerCommand;

// The database number lets one Redis process hold several separate stores. A failed open is
// recorded as a test failure, but the null store is still returned, so a caller that goes on to
// use it asserts first.
std::unique_ptr<ServerStore> OpenRedis(const test::RedisProcess& redis, int database = 0,
                                       StoreOptions options = {}) {
  std::string problem, error;
  const auto address = ParseStoreAddress(redis.Address(database), &problem);
  auto store = ServerStore::Open(*address, options, &error);
  EXPECT_TRUE(store) << error;
  return store;
}

// The file carries the same three values as kSecrets, so a server process started with it can read
// what Submission and the ciphers in these tests produce. The stream is a temporary: it is closed
// at the end of the statement, before the path is handed on.
std::filesystem::path WriteSettings(const std::filesystem::path& dir) {
  std::ofstream(dir / "settings.toml") << "tag_suffix = \"" << kSuffix << "\"\n"
                                       << "request_cipher_key = \"" << kKey << "\"\n"
                                       << "request_cipher_iv = \"" << kIv << "\"\n";
  return dir / "settings.toml";
}

// --- the same answers as SQLite -----------------------------------------------------------

// Random careers with ties, left-out totals, negative values and 18-digit values that a
// double cannot tell apart (10^17 and 10^17 + 1): both stores must agree on every record,
// every place and every leaderboard page, including pages that begin inside a tie.
TEST(StoresAgreeTest, RecordsPlacesAndLeaderboardsAreTheSameOnBothBackEnds) {
  const std::filesystem::path dir = MakeTempDir();
  test::RedisProcess redis;
  ASSERT_TRUE(redis.Start());
  std::string error;
  auto sqlite = ServerStore::Open(dir / "server.db", {}, &error);
  auto shared = OpenRedis(redis);
  ASSERT_TRUE(sqlite && shared) << error;

  const int64_t extremes[] = {
      -999999999999999999, -5, 0, 3, 7, 100000000000000000, 100000000000000001, 999999999999999999};
  // A fixed seed, so a disagreement between the stores shows up again on the next run.
  std::mt19937 random(11);
  auto value = [&]() -> std::optional<int64_t> {
    // Of six equally likely draws one leaves the total out, two take an extreme and three take 0
    // to 20. The narrow ranges are what make ties common among 70 devices.
    switch (std::uniform_int_distribution<int>(0, 5)(random)) {
      case 0:
        return std::nullopt;
      case 1:
      case 2:
        return extremes[std::uniform_int_distribution<size_t>(0, std::size(extremes) - 1)(random)];
      default:
        return std::uniform_int_distribution<int64_t>(0, 20)(random);
    }
  };
  std::vector<std::string> ids;
  // 300 submissions over 70 ids: each device submits four times and the first twenty a fifth time,
  // so the stores must also agree on how a later submission changes an existing record.
  for (int i = 0; i < 300; ++i) {
    char id[9];
    // Eight hex digits and the terminator fill the nine bytes; i = 0 and i = 70 both give
    // "0000a000".
    std::snprintf(id, sizeof id, "%08x", 0xa000 + i % 70);
    // Built once and passed to both stores, because a second call of value() would draw other
    // numbers. The type is empty at each fourth i, and a device meets both kinds: "0000a000" sends
    // it empty at i = 0 and "Google" at i = 70.
    const PlayerSubmission submission{.device_id = id,
                                      .device_type = i % 4 ? "Google" : "",
                                      .total_games_opened = i,
                                      .total_sec_played = i * 60,
                                      .total_points = value(),
                                      .feet_pulled = value(),
                                      .avg_pull = value()};
    ASSERT_TRUE(sqlite->SubmitPlayer(submission));
    ASSERT_TRUE(shared->SubmitPlayer(submission));
    // The ids repeat from i = 70 on, so the list takes the first round alone.
    if (i < 70) ids.emplace_back(id);
  }

  EXPECT_EQ(shared->PlayerCount(), 70);
  for (const std::string& id : ids) {
    const auto a = sqlite->FindPlayer(id), b = shared->FindPlayer(id);
    ASSERT_TRUE(a && b) << id;
    EXPECT_EQ(b->device_type, a->device_type) << id;
    EXPECT_EQ(b->total_games_opened, a->total_games_opened) << id;
    EXPECT_EQ(b->total_sec_played, a->total_sec_played) << id;
    EXPECT_EQ(b->total_points, a->total_points) << id;
    EXPECT_EQ(b->feet_pulled, a->feet_pulled) << id;
    EXPECT_EQ(b->avg_pull, a->avg_pull) << id;
    EXPECT_EQ(b->submissions, a->submissions) << id;
    const auto x = sqlite->Ranks(id), y = shared->Ranks(id);
    ASSERT_TRUE(x && y) << id;
    EXPECT_EQ(y->total_players, x->total_players);
    EXPECT_EQ(y->total_points_rank, x->total_points_rank) << id;
    EXPECT_EQ(y->feet_pulled_rank, x->feet_pulled_rank) << id;
    EXPECT_EQ(y->avg_pull_rank, x->avg_pull_rank) << id;
  }
  EXPECT_FALSE(shared->Ranks("0000ffff"));
  // An unknown device is an empty result without a fault. That is how callers tell "no such
  // player" from a store that could not answer.
  EXPECT_EQ(shared->Ranks("0000ffff").fault(), StoreFault::none);

  // Offset and limit. Besides ordinary pages there is one longer than the 70 players, one that
  // starts past the end and one that asks for no entries.
  const std::pair<int64_t, int> pages[] = {{0, 10}, {3, 7}, {0, 1000}, {40, 10}, {500, 5}, {2, 0}};
  for (RankedTotal total :
       {RankedTotal::total_points, RankedTotal::feet_pulled, RankedTotal::avg_pull}) {
    for (const auto& [offset, limit] : pages) {
      const auto a = sqlite->Leaderboard(total, offset, limit);
      const auto b = shared->Leaderboard(total, offset, limit);
      ASSERT_TRUE(a && b);
      // The number of holders must agree even where the page itself is empty. The size check after
      // it has to stop the test, since the loop indexes both lists by the length of the first.
      EXPECT_EQ(b->holders, a->holders);
      ASSERT_EQ(b->entries.size(), a->entries.size()) << TotalName(total) << " " << offset;
      for (size_t i = 0; i < a->entries.size(); ++i) {
        EXPECT_EQ(b->entries[i].device_id, a->entries[i].device_id) << TotalName(total) << i;
        EXPECT_EQ(b->entries[i].value, a->entries[i].value) << TotalName(total) << i;
        EXPECT_EQ(b->entries[i].rank, a->entries[i].rank) << TotalName(total) << i;
        // A place on the table is the place the rank answer gives.
        const auto ranks = sqlite->Ranks(a->entries[i].device_id);
        // Indexed by the numeric value of RankedTotal, so this order has to follow the order of
        // the enumerators.
        const int64_t places[] = {ranks->total_points_rank, ranks->feet_pulled_rank,
                                  ranks->avg_pull_rank};
        // Checking the SQLite side is enough: the Redis entry was just compared with it.
        EXPECT_EQ(a->entries[i].rank, places[static_cast<int>(total)]);
      }
    }
  }
  std::filesystem::remove_all(dir);
}

// --- the server on Redis, in-process ------------------------------------------------------

class RedisServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before the server exists, so that start-up lines are caught too. Lines can arrive
    // on other threads while a test is counting, hence the lock.
    SetLogSink([this](std::string_view line) {
      std::lock_guard lock(log_mutex_);
      log_.emplace_back(line);
    });
    ASSERT_TRUE(redis_.Start());
    // A short retry interval keeps the tests that wait for Redis to return from taking long.
    store_ = OpenRedis(redis_, 0, {.redis_retry_interval_ms = 50});
    ASSERT_TRUE(store_);
    // Port 0 lets the system choose a free port; Client() reads the chosen one back from the
    // server.
    server_ = std::make_unique<GameServer>(
        *store_, kSecrets, GameServerOptions{.port = 0, .worker_threads = 2, .store_threads = 16});
    ASSERT_TRUE(server_->Bind());
    // Serve keeps this thread until TearDown stops the server and joins it. SetUp waits for
    // running() so that no test sends its first request too early.
    thread_ = std::thread([this] { server_->Serve(); });
    while (!server_->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // The order matters: the serving thread must have ended before the server is destroyed, and the
  // server goes before the store it was given by reference. The log sink is removed last, since it
  // captures this fixture and must not outlive it.
  void TearDown() override {
    server_->Stop();
    thread_.join();
    server_.reset();
    store_.reset();
    SetLogSink({});
  }

  // A new client on each call, so that every thread of a test can have a connection of its own.
  // The ten seconds bound a read that gets no answer.
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_read_timeout(10, 0);
    return client;
  }
  // Gives the status and body, or -1 and an empty body when no HTTP answer came at all. A
  // comparison with an expected pair then fails normally instead of reading an empty result.
  std::pair<int, std::string> Submit(httplib::Client& client, const std::string& id,
                                     Totals totals) {
    auto result = client.Post(std::string(kRankingPath), Encode(Submission(id, totals)),
                              "application/x-www-form-urlencoded");
    return result ? std::pair{result->status, result->body} : std::pair{-1, std::string()};
  }
  // Sends the device id in the clear, as this action expects, and reports a missing answer as -1
  // in the same way as Submit.
  std::pair<int, std::string> Ranks(httplib::Client& client, const std::string& id) {
    auto result = client.Get(std::string(kRankingPath) + "?action=GetRanking&device_id=" + id);
    return result ? std::pair{result->status, result->body} : std::pair{-1, std::string()};
  }
  // Counts the captured lines that contain the text, from the start of the fixture on; nothing
  // clears the list between the steps of a test.
  int LogCount(std::string_view text) {
    std::lock_guard lock(log_mutex_);
    return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    }));
  }

  test::RedisProcess redis_;
  std::unique_ptr<ServerStore> store_;
  std::unique_ptr<GameServer> server_;
  std::thread thread_;
  // Guards log_, which the sink appends to and LogCount reads.
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

TEST_F(RedisServerTest, RequestsGet503WhileRedisIsDownAndSucceedOnceItIsBack) {
  httplib::Client client = Client();
  ASSERT_EQ(Submit(client, "0000000a", {.points = 50}).second, "OK");

  // From here to the restart, one request of each of four kinds must be turned down: a submission,
  // a rank read, a challenge update and the challenge page.
  redis_.Stop();
  EXPECT_EQ(Submit(client, "0000000b", {.points = 60}),
            std::pair(503, std::string("storage unavailable")));
  EXPECT_EQ(Ranks(client, "0000000a"), std::pair(503, std::string("storage unavailable")));
  auto update =
      client.Post(std::string(kChallengePath), "action=UpdateChallenges&device_id=0000000a",
                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(update);
  EXPECT_EQ(update->status, 503);
  // The challenge page is asked for with an enciphered device id, unlike the two plain requests
  // before it, and it answers with text for a person to read.
  const RequestCipher cipher(kKey, kIv);
  auto page = client.Get(std::string(kChallengePath) +
                         "?action=ViewChallenges&device_id=" + cipher.Encrypt("0000000a"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 503);
  EXPECT_NE(page->body.find("Please try again later."), std::string::npos);
  EXPECT_EQ(LogCount("answering 503"), 1) << "one line when Redis goes, not one per request";

  ASSERT_TRUE(redis_.Restart());
  // The server notices by itself; the device only has to ask again.
  std::pair<int, std::string> answer;
  // Tries again at 20 ms pauses for at most five seconds. The last answer is kept after the loop,
  // so a timeout shows what the server was still saying.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    answer = Submit(client, "0000000b", {.points = 60});
    if (answer.first == 200) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < give_up);
  EXPECT_EQ(answer, std::pair(200, std::string("OK")));
  // 0000000b has 60 points and 0000000a has 50, which puts the latter second. Neither sent feet or
  // an average, so those places are 0. The two players also show that the first record outlived
  // the restart.
  EXPECT_EQ(Ranks(client, "0000000a").second,
            "total_players:2:total_points_rank:2:feet_pulled_rank:0:avg_pull_rank:0");
  EXPECT_EQ(LogCount("reachable again"), 1);
}

// Several clients submit new devices while Redis is killed with SIGKILL and started again on
// its files. Every submission answered "OK" must be stored with its values.
TEST_F(RedisServerTest, AKillWithoutWarningLosesNoAnsweredSubmission) {
  struct Acknowledged {
    std::string id;
    Totals totals;
  };
  // Each thread appends to its own list, which needs no lock because the outer vector has its full
  // size before the threads start.
  constexpr int kThreads = 4;
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0};
  std::atomic<size_t> answered{0};  // counted as they come; the lists are read after the join
  std::vector<std::vector<Acknowledged>> acknowledged(kThreads);
  std::vector<std::thread> clients;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t; the rest is
    // shared by reference and outlives the threads, which are joined below.
    clients.emplace_back([&, t] {
      httplib::Client client = Client();
      for (int i = 0; !stop; ++i) {
        char id[9];
        // One digit for the thread and seven for the call: thread 2 at call 10 sends "2000000a".
        // No id is used twice while the thread number stays one digit, so a stored record can be
        // matched to a single answer.
        std::snprintf(id, sizeof id, "%x%07x", t, i);
        // The values follow from t and i, so each record has its own: thread 2 at call 10 sends 72
        // points, 1002 feet and an average of 10.
        const Totals totals{.points = i * 7 + t, .feet = i * 100 + t, .average = i % 300};
        const auto answer = Submit(client, id, totals);
        // Only a 200 with the body "OK" counts as a promise that the data is stored. Any other
        // outcome, including no answer, is a refusal and is not checked later.
        if (answer.first == 200 && answer.second == "OK") {
          acknowledged[t].push_back({id, totals});
          ++answered;
        } else {
          ++refused;
        }
      }
    });
  }
  // Time for a load to build up before the kill. The later pauses give the clients time to meet
  // the missing Redis and then to get through again.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  redis_.Kill();
  const size_t before_kill = answered;  // a few more may have been answered as it died
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(redis_.Restart());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Each client finishes the request it is in and then leaves its loop; the lists are complete
  // after the joins.
  stop = true;
  for (std::thread& client : clients) client.join();

  EXPECT_GT(refused, 0) << "requests made while Redis was gone are refused";
  // The margin of ten allows for answers that were already on their way when Redis died, so
  // passing it takes submissions answered after the restart.
  EXPECT_GT(answered.load(), before_kill + 10)
      << "submissions are answered again after the restart";
  size_t stored = 0;
  for (const auto& list : acknowledged)
    for (const Acknowledged& entry : list) {
      // Read straight from the store, because the HTTP rank answer gives places and not the values
      // that were sent.
      const auto player = store_->FindPlayer(entry.id);
      // A player who is absent without a fault is a lost submission and is counted as such below.
      // A fault would mean the store could not be read, which says nothing about loss, so it ends
      // the test.
      ASSERT_TRUE(player || player.fault() == StoreFault::none);
      if (player && player->total_points == entry.totals.points &&
          player->feet_pulled == entry.totals.feet && player->avg_pull == entry.totals.average)
        ++stored;
      else
        ADD_FAILURE() << entry.id << " was answered OK but is not stored with its values";
    }
  std::printf("acknowledged %zu submissions (%zu before the kill), stored %zu; %d refused\n",
              answered.load(), before_kill, stored, refused.load());
  // stored grows only for records whose three totals match, so equality means that no acknowledged
  // submission is missing or altered.
  EXPECT_EQ(stored, answered.load());
}

// Keys of the wrong type (someone else's data under our names) fail the call that meets them,
// whole and logged with the key; the server and every other player go on.
TEST_F(RedisServerTest, SomeoneElsesKeyFailsTheCallWithItsNameInTheLog) {
  httplib::Client client = Client();
  // Two kinds of foreign data: a plain string where a hash belongs, and a proper hash whose total
  // is not a number.
  ASSERT_TRUE(redis_.Command({"SET", "fullpull:player:0badcafe", "not a hash"}));
  ASSERT_TRUE(redis_.Command({"HSET", "fullpull:player:0000000c", "total_points", "lots"}));
  EXPECT_EQ(Submit(client, "0badcafe", {.points = 5}),
            std::pair(500, std::string("storage error")));
  EXPECT_EQ(Ranks(client, "0badcafe").first, 500);
  EXPECT_EQ(Submit(client, "0000000c", {.points = 5}).first, 500);
  EXPECT_EQ(Ranks(client, "0000000c").first, 500);
  // A submission and a rank read each met the key, so it must be named at least twice.
  EXPECT_GE(LogCount("fullpull:player:0badcafe"), 2);
  EXPECT_GE(LogCount("fullpull:player:0000000c"), 2);
  EXPECT_EQ(Submit(client, "0000000a", {.points = 5}).second, "OK");

  // A rank set that is not a sorted set fails the submission before anything is written.
  ASSERT_TRUE(redis_.Command({"RPUSH", "fullpull:rank:feet_pulled", "x"}));
  // The points are valid and only the feet lead to the damaged set, so a store that wrote as it
  // went would leave half a player behind.
  EXPECT_EQ(Submit(client, "0000000b", {.points = 9, .feet = 9}).first, 500);
  EXPECT_GE(LogCount("fullpull:rank:feet_pulled"), 1);
  // Empty without a fault: the player really is absent, and the lookup itself worked.
  const auto untouched = store_->FindPlayer("0000000b");
  EXPECT_FALSE(untouched);
  EXPECT_EQ(untouched.fault(), StoreFault::none);
  // Just 0000000a counts. The two devices with foreign keys and the refused 0000000b have not
  // raised the number.
  EXPECT_EQ(store_->PlayerCount(), 1);
  // This device never sent feet, yet its rank read fails as well, because the answer covers all
  // three totals and one of the sets is not readable as a set.
  EXPECT_EQ(Ranks(client, "0000000a").first, 500);
}

// Places are counted with plain commands after a read of the totals; a submission that lands
// between the two must not give a place no moment ever had. Two players: 0000000f moves
// between 10 and 30 while 00000010 stays at 20, so every place read is 1 or 2, never 3.
TEST_F(RedisServerTest, PlacesReadDuringSubmissionsAreThoseOfOneMoment) {
  // Calls the store directly, without HTTP between, so that reads and writes overlap as closely as
  // possible.
  auto submit = [&](const std::string& id, int64_t points) {
    return store_->SubmitPlayer({.device_id = id, .total_points = points});
  };
  // Both players exist before a reader starts, so total_players has to be 2 in each answer.
  ASSERT_TRUE(submit("00000010", 20));
  ASSERT_TRUE(submit("0000000f", 10));
  std::atomic<bool> done{false};
  std::thread mover([&] {
    // Even rounds set 10 and odd rounds 30, so 0000000f keeps passing the player who stays at 20.
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(submit("0000000f", i % 2 ? 30 : 10));
    done = true;
  });
  // The readers count what they see and the main thread judges the sums after the joins.
  std::atomic<int> impossible{0}, failed{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([&] {
      while (!done)
        for (const char* id : {"0000000f", "00000010"}) {
          const auto ranks = store_->Ranks(id);
          if (!ranks) {
            ++failed;
            continue;
          }
          const PlayerRanks& places = *ranks;
          // How a mixed reading would look: the total of 0000000f is read as 10, it moves to 30,
          // and the count of higher totals then finds both the 20 and its own 30, which makes
          // place 3.
          if (places.total_players != 2 || places.total_points_rank < 1 ||
              places.total_points_rank > 2)
            ++impossible;
        }
    });
  mover.join();
  for (std::thread& reader : readers) reader.join();
  // Both must be 0: a reader that gave up with a fault when it met a concurrent submission would
  // avoid the wrong place but fail the second check.
  EXPECT_EQ(impossible, 0);
  EXPECT_EQ(failed, 0);
}

// Calls of many threads share round trips on the pipelines: each thread must get the answer
// to its own command, error answers included, and a Redis that is gone must fail every call
// at once rather than leave a thread waiting for a round trip that never comes.
TEST(RedisPipelineTest, EachThreadGetsItsOwnAnswerWhenCallsShareARoundTrip) {
  test::RedisProcess redis;
  ASSERT_TRUE(redis.Start());
  // A string key, so that reading it as a hash makes Redis answer with an error on demand.
  ASSERT_TRUE(redis.Command({"SET", "plain", "text"}));
  RedisPool pool({.host = "127.0.0.1", .port = redis.port()}, 8, std::chrono::milliseconds(50), 2);
  constexpr int kThreads = 16, kCalls = 300;
  std::atomic<int> wrong{0}, failed{0};
  // The echoed text names the thread and the call, such as "3:17", so an answer handed to the
  // wrong caller cannot match.
  auto drive = [&](int thread) {
    for (int i = 0; i < kCalls; ++i) {
      const std::string mine = std::to_string(thread) + ":" + std::to_string(i);
      // Every fifth call is one Redis refuses (a hash read of a string).
      const bool refused = i % 5 == 0;
      std::optional<RedisReply> answer;
      const RedisCommand command =
          refused ? RedisCommand{"HGET", "plain", mine} : RedisCommand{"ECHO", mine};
      // An error reply from Redis is still an answer, so Send must report no fault for it; a fault
      // here means that no answer was obtained.
      if (pool.Send(command, &answer) != StoreFault::none) {
        ++failed;
        continue;
      }
      const RedisValue value = answer->value();
      // For a refused call any error reply will do; for an echo the text must be this call's own.
      if (refused ? !value.IsError() : value.Text() != mine) ++wrong;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(drive, t);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(failed, 0);

  redis.Stop();
  // Allowed because the threads were joined above; destroying a joinable std::thread ends the
  // program.
  threads.clear();
  std::atomic<int> unavailable{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      std::optional<RedisReply> answer;
      // Only the fault that stands for an unreachable Redis counts. A call that waited for ever
      // would hang the joins below.
      if (pool.Send({"ECHO", "x"}, &answer) == StoreFault::unavailable) ++unavailable;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(unavailable, kThreads);

  ASSERT_TRUE(redis.Restart());
  std::optional<RedisReply> answer;
  StoreFault fault = StoreFault::unavailable;
  // The same pool must find its way back without being rebuilt. A hundred tries with 20 ms pauses
  // give it about two seconds.
  for (int attempt = 0; attempt < 100 && fault != StoreFault::none; ++attempt) {
    fault = pool.Send({"ECHO", "back"}, &answer);
    if (fault != StoreFault::none) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Must stop the test on failure, since the next line reads an answer that would not be there.
  ASSERT_EQ(fault, StoreFault::none);
  EXPECT_EQ(answer->value().Text(), "back");
}

// --- the server as operators run it -------------------------------------------------------

// The same requests, once to one server and once alternating between two servers on one Redis
// (each pair of servers on a database of its own), must get the same answers byte for byte.
TEST(RedisFrontEndsTest, TwoServersOnOneRedisAnswerAsOne) {
  const std::filesystem::path dir = MakeTempDir();
  const std::filesystem::path settings = WriteSettings(dir);
  test::RedisProcess redis;
  ASSERT_TRUE(redis.Start());
  test::ServerProcess single, first, second;
  // Database 1 belongs to the single server and database 2 to the pair, so the two runs start
  // equally empty and cannot disturb each other.
  ASSERT_TRUE(single.StartOn(redis.Address(1), settings, dir / "single.log")) << single.log();
  ASSERT_TRUE(first.StartOn(redis.Address(2), settings, dir / "first.log")) << first.log();
  ASSERT_TRUE(second.StartOn(redis.Address(2), settings, dir / "second.log")) << second.log();

  struct Request {
    bool post;
    std::string path, text;
  };
  // The whole script is written before anything is sent, so that both sides get exactly the same
  // text in the same order.
  std::vector<Request> script;
  std::mt19937 random(5);
  const RequestCipher cipher(kKey, kIv);
  constexpr const char* kClasses[] = {"Super_Farm", "Garden", "Pro_Stock"};
  for (int i = 0; i < 120; ++i) {
    char id[9];
    // Fifteen ids, "00000b00" to "00000b0e", for 120 requests: devices come back often and run
    // into each other's ties and challenges.
    std::snprintf(id, sizeof id, "%08x", 0xb00 + static_cast<int>(random() % 15));
    // Out of five equally likely kinds, two are submissions, and one each reads places, sets a
    // challenge and updates challenges.
    switch (random() % 5) {
      case 0:
      case 1:
        script.push_back({true, std::string(kRankingPath),
                          Encode(Submission(id, {.points = static_cast<int64_t>(random() % 30),
                                                 .feet = static_cast<int64_t>(random() % 400),
                                                 .average = static_cast<int64_t>(random() % 9)}))});
        break;
      case 2:
        script.push_back(
            {false, std::string(kRankingPath), "action=GetRanking&device_id=" + std::string(id)});
        break;
      case 3:
        // The device id is enciphered for this action, while the other three kinds send it as it
        // is.
        script.push_back(
            {false, std::string(kChallengePath),
             "action=SubmitChallenge&device_id=" + cipher.Encrypt(id) +
                 "&vehicle_class=" + kClasses[random() % 3] +
                 "&comp_level=State&feet_pulled=" + std::to_string(100 + random() % 5)});
        break;
      default:
        // The completed ids are drawn from 0 to 11 without regard to what exists, so both sides
        // must also treat unknown and repeated ids alike.
        script.push_back({true, std::string(kChallengePath),
                          "action=UpdateChallenges&device_id=" + std::string(id) +
                              "&challenge_completed_ids=" + std::to_string(random() % 12) + "|" +
                              std::to_string(random() % 12)});
    }
  }
  // Opens a new connection per request and joins status and body into one text, so a difference in
  // either is caught. A missing answer becomes a text of its own.
  auto send = [](const test::ServerProcess& server, const Request& request) {
    httplib::Client client("127.0.0.1", server.port());
    auto result = request.post
                      ? client.Post(request.path, request.text, "application/x-www-form-urlencoded")
                      : client.Get(request.path + "?" + request.text);
    return result ? std::to_string(result->status) + " " + result->body : std::string("no answer");
  };
  for (size_t i = 0; i < script.size(); ++i) {
    const std::string one = send(single, script[i]);
    // Odd requests go to first and even ones to second, so a change made through one server is
    // soon read through the other. State cached in one server alone would show here.
    const std::string alternating = send(i % 2 ? first : second, script[i]);
    // Stops at the first difference, because the later requests build on the state the earlier
    // ones left.
    ASSERT_EQ(alternating, one) << "request " << i << ": " << script[i].text;
  }
  // Status 0 means that each process ended in an orderly way after answering its share.
  EXPECT_EQ(single.Stop(), 0);
  EXPECT_EQ(first.Stop(), 0);
  EXPECT_EQ(second.Stop(), 0);
  std::filesystem::remove_all(dir);
}

// The addresses fail for different reasons: no host, a port above 65535, a database that is not a
// number, an unknown scheme, a port where nothing answers, and --store given together with --db.
// Each must end the command rather than leave a server running.
TEST(RedisStartTest, ABadAddressOrAnUnreachableRedisIsOneLineAndExitStatus2) {
  const std::filesystem::path dir = MakeTempDir();
  const std::filesystem::path settings = WriteSettings(dir);
  // A port nothing listens on: a Redis started and stopped again.
  int unused_port = 0;
  {
    // The inner block ends the process, so the port is no longer listened on when the cases use
    // it.
    test::RedisProcess gone;
    ASSERT_TRUE(gone.Start());
    unused_port = gone.port();
  }
  const std::vector<std::vector<std::string>> cases = {
      {"--store", "redis://"},
      {"--store", "redis://127.0.0.1:99999"},
      {"--store", "redis://127.0.0.1:6379/x"},
      {"--store", "mysql://127.0.0.1"},
      {"--store", "redis://127.0.0.1:" + std::to_string(unused_port)},
      {"--store", "sqlite:a.db", "--db", "b.db"},
  };
  // Copied by value, because the common options are appended to each list.
  for (std::vector<std::string> arguments : cases) {
    const std::string what = arguments[1];
    // Valid settings and a free port, so that the store options are the one thing the command can
    // object to.
    arguments.insert(arguments.end(), {"--settings", settings.string(), "--port", "0"});
    EXPECT_EQ(RunServerCommand(arguments, dir / "out.txt"), 2) << what;
    const std::string output = ReadFile(dir / "out.txt");
    // Exactly one line break: neither silence nor a longer report passes.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << what << ":\n" << output;
  }
  // The seed command must refuse a bad address with the same status; here the bracket of the IPv6
  // host is never closed.
  EXPECT_EQ(
      RunServerCommand({"seed", "--players", "5", "--store", "redis://[::1"}, dir / "out.txt"), 2);
  std::filesystem::remove_all(dir);
}

// A Redis with a password: the server AUTHs with the one in its environment. Without it, or
// with a wrong one, start-up is one line and exit status 2; the password is never printed,
// and an address that carries one is refused before anything is sent.
TEST(RedisStartTest, APasswordComesFromTheEnvironmentAndIsNeverPrinted) {
  const std::filesystem::path dir = MakeTempDir();
  const std::string password = "Pa55-w0rd-never-shown";
  test::RedisProcess redis(password);
  ASSERT_TRUE(redis.Start());
  // Carries host and port without the password, so with this address the environment is the one
  // place the command can get it from.
  const std::string address = redis.Address();
  struct Case {
    const char* what;
    const char* env_password;  // nullptr: not set
    std::string store;
    int status;
  };
  const Case cases[] = {
      {"no password", nullptr, address, 2},
      {"a wrong password", "Pa55-w0rd-wrong", address, 2},
      {"a password in the address", nullptr,
       "redis://:" + password + "@127.0.0.1:" + std::to_string(redis.port()), 2},
      {"the right password", password.c_str(), address, 0},
  };
  // The variable is set in this process and the command started from it inherits the value. It is
  // set or removed afresh in each round, so no case sees the password of the one before.
  for (const Case& c : cases) {
    if (c.env_password)
      setenv("FULLPULL_REDIS_PASSWORD", c.env_password, 1);
    else
      unsetenv("FULLPULL_REDIS_PASSWORD");
    EXPECT_EQ(RunServerCommand({"seed", "--players", "5", "--store", c.store}, dir / "out.txt"),
              c.status)
        << c.what;
    const std::string output = ReadFile(dir / "out.txt");
    // The correct and the wrong password share this beginning, so one search covers both, and it
    // covers the successful run as well.
    EXPECT_EQ(output.find("Pa55-w0rd"), std::string::npos) << c.what << ":\n" << output;
    if (c.status != 0) {
      EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << c.what << ":\n" << output;
    }
  }
  // Removed again so that commands started by later tests do not inherit it.
  unsetenv("FULLPULL_REDIS_PASSWORD");
  // Five players from the last case alone: the three refused runs added nothing.
  const auto players = redis.Command({"GET", "fullpull:players"});
  ASSERT_TRUE(players);
  EXPECT_EQ(players->value().Number(), 5);
  std::filesystem::remove_all(dir);
}

// `migrate` copies a SQLite store into an empty Redis: players, challenges with their ids (the
// devices keep them) and completions; afterwards both answer alike. A second run refuses to
// copy into the store that is no longer empty.
TEST(RedisMigrateTest, CopiesEveryRecordKeepsChallengeIdsAndRefusesAFullTarget) {
  const std::filesystem::path dir = MakeTempDir();
  test::RedisProcess redis;
  ASSERT_TRUE(redis.Start());
  const std::vector<std::string> devices = {"0000000a", "0000000b", "0000000c"};
  {
    // The block closes the SQLite store before the migrate command opens the same file from
    // another process.
    std::string error;
    auto sqlite = ServerStore::Open(dir / "server.db", {}, &error);
    ASSERT_TRUE(sqlite) << error;
    // These 400 and the three devices below make the 403 players expected after the copy.
    ASSERT_EQ(sqlite->SeedPlayers(400, 9), 400);
    for (size_t i = 0; i < devices.size(); ++i)
      ASSERT_TRUE(sqlite->SubmitPlayer({.device_id = devices[i],
                                        .device_type = "Apple",
                                        .total_points = static_cast<int64_t>(i) * 50,
                                        .avg_pull = 180}));
    // Becomes challenge 1, set by no device. The loop after it adds 2, 3 and 4 for 0000000a,
    // 0000000b and 0000000c in turn.
    ASSERT_TRUE(sqlite->AddChallenge(
        {.vehicle_class = "Garden", .comp_level = "County", .feet_pulled = 150}));
    for (const std::string& device : devices)
      ASSERT_TRUE(sqlite->AddChallenge({.vehicle_class = "Super Farm",
                                        .comp_level = "State",
                                        .feet_pulled = 300,
                                        .created_by = device}));
    // Two completions here and one in the next line make the three expected later. Neither device
    // completes a challenge it set itself: 0000000a set 2, and 0000000c set 4.
    ASSERT_TRUE(sqlite->UpdateChallenges("0000000a", {1, 3}));
    ASSERT_TRUE(sqlite->UpdateChallenges("0000000c", {2}));
  }
  const std::vector<std::string> migrate = {
      "migrate",  "--from", "sqlite:" + (dir / "server.db").string(), "--to", redis.Address(3),
      "--sample", "100"};
  ASSERT_EQ(RunServerCommand(migrate, dir / "migrate.txt"), 0) << ReadFile(dir / "migrate.txt");
  // The command compares the two stores itself after copying; this line of its output shows that
  // the check ran with the sample size asked for.
  EXPECT_NE(ReadFile(dir / "migrate.txt").find("checked: counts equal, 100 sampled players"),
            std::string::npos)
      << ReadFile(dir / "migrate.txt");

  std::string error;
  auto sqlite = ServerStore::Open(dir / "server.db", {}, &error);
  auto shared = OpenRedis(redis, 3);
  ASSERT_TRUE(sqlite && shared) << error;
  const auto a = sqlite->Counts(), b = shared->Counts();
  EXPECT_EQ(b->players, 403);
  EXPECT_EQ(b->challenges, 4);
  EXPECT_EQ(b->completions, 3);
  EXPECT_EQ(b->players, a->players);
  // Joins the ids in list order, for example "1 3 ", so that one comparison covers both which
  // challenges are listed and their order.
  auto ids = [](const StoreResult<std::vector<Challenge>>& list) {
    std::string text;
    for (const Challenge& challenge : *list) text += std::to_string(challenge.id) + " ";
    return text;
  };
  for (const std::string& device : devices) {
    EXPECT_EQ(ids(shared->OpenChallenges(device)), ids(sqlite->OpenChallenges(device))) << device;
    // The limit of 10 is above the four challenges that exist, so neither list is cut short.
    EXPECT_EQ(ids(shared->CompletedChallenges(device, 10)),
              ids(sqlite->CompletedChallenges(device, 10)));
    EXPECT_EQ(ids(shared->ChallengesSetBy(device, 10)), ids(sqlite->ChallengesSetBy(device, 10)));
    EXPECT_EQ(shared->Ranks(device)->total_points_rank, sqlite->Ranks(device)->total_points_rank);
  }
  // New challenges continue after the copied ids.
  EXPECT_EQ(
      shared->AddChallenge({.vehicle_class = "Garden", .comp_level = "State", .feet_pulled = 9}),
      5);

  // Status 1, unlike the 2 of a bad address: the command line is valid but the target is refused.
  // The database still holds the 403 players of the first run.
  EXPECT_EQ(RunServerCommand(migrate, dir / "again.txt"), 1);
  EXPECT_NE(ReadFile(dir / "again.txt").find("already holds"), std::string::npos)
      << ReadFile(dir / "again.txt");

  // And back into a new SQLite file, which then answers as Redis does.
  ASSERT_EQ(RunServerCommand({"migrate", "--from", redis.Address(3), "--to",
                              "sqlite:" + (dir / "back.db").string()},
                             dir / "back.txt"),
            0)
      << ReadFile(dir / "back.txt");
  // Compared with the Redis store from here on, since the original SQLite file lacks the challenge
  // added after the copy; that one brings the count to 5.
  auto back = ServerStore::Open(dir / "back.db", {}, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->Counts()->players, 403);
  EXPECT_EQ(back->Counts()->challenges, 5);
  EXPECT_EQ(back->Counts()->completions, 3);
  for (const std::string& device : devices) {
    EXPECT_EQ(ids(back->OpenChallenges(device)), ids(shared->OpenChallenges(device))) << device;
    EXPECT_EQ(ids(back->CompletedChallenges(device, 10)),
              ids(shared->CompletedChallenges(device, 10)));
    // The three devices are tied at an average of 180, so this compares places inside a tie, where
    // the check after the first copy looked at points.
    EXPECT_EQ(back->Ranks(device)->avg_pull_rank, shared->Ranks(device)->avg_pull_rank);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace fp::server
