#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace fp::server {

// The server's log: one time-stamped line per call on stderr, or to the sink a test sets
// (an empty sink restores stderr). Callers never pass secrets or raw request text.
void LogLine(std::string_view line);
void SetLogSink(std::function<void(std::string_view)> sink);

// One SubmitRanking as the server accepted it. A total the device left out (its mark was
// invalid) is empty and keeps the value stored before.
struct PlayerSubmission {
  std::string device_id{};    // 8 lower-case hex digits, checked by the caller
  std::string device_type{};  // "Amazon", "Google", "Apple" or empty when not sent
  int64_t total_games_opened = 0;
  int64_t total_sec_played = 0;  // s
  std::optional<int64_t> total_points{};
  std::optional<int64_t> feet_pulled{};  // ft
  std::optional<int64_t> avg_pull{};     // ft
};

struct PlayerRecord {
  std::string device_id{};
  std::string device_type{};
  int64_t total_games_opened = 0;
  int64_t total_sec_played = 0;
  std::optional<int64_t> total_points{};
  std::optional<int64_t> feet_pulled{};
  std::optional<int64_t> avg_pull{};
  int64_t submissions = 0;
};

// Places are 1-based and shared by ties: one more than the number of players with a strictly
// better (greater) value. 0 means the player has no value stored for that total.
struct PlayerRanks {
  int64_t total_players = 0;
  int64_t total_points_rank = 0;
  int64_t feet_pulled_rank = 0;
  int64_t avg_pull_rank = 0;
};

// The three ranked totals, in the order the ranking answer lists them.
enum class RankedTotal { total_points, feet_pulled, avg_pull };

// One row of a leaderboard: the place (shared by ties, as in the ranking answer), the player
// and the total.
struct LeaderboardEntry {
  int64_t rank = 0;
  std::string device_id{};
  int64_t value = 0;
};

struct LeaderboardPage {
  std::vector<LeaderboardEntry> entries{};  // best first; ties in device id order
  int64_t holders = 0;                      // players who hold a value of that total
};

struct Challenge {
  int64_t id = 0;
  std::string vehicle_class{};  // exact class name, with spaces
  std::string comp_level{};     // exact level name
  int64_t feet_pulled = 0;      // ft
  std::string created_by{};     // device id, empty for the publisher's own
};

// Where ranks are counted. `memory` keeps an order-statistic tree per total, built from the
// database when the store opens and updated with every write, so a place costs O(log n).
// `sql` counts better scores with an indexed COUNT on every query: the same answers, but the
// cost grows with the number of better players (about 1.5 ms per total at 100,000 players).
enum class RankSource { memory, sql };

struct StoreOptions {
  RankSource rank_source = RankSource::memory;
  int open_challenge_limit = 20;  // challenges listed to one device, the newest ones
  // WAL checkpoints (the only moments that wait for the disk) run on a thread of their own
  // this often, instead of inside whichever request happens to fill the log.
  int checkpoint_interval_ms = 1000;
};

// The server's SQLite database: players with their career totals, challenges and the
// challenges each device has beaten. WAL mode, so a second process (`challenge add`) can
// write while the server reads. Every statement is prepared once with bound values.
// Thread-safe: one connection, used under one lock.
//
// The in-memory rank trees assume this store is the only writer of players while it is open;
// `fullpull-server seed` must not run against the database of a running server.
class ServerStore {
 public:
  // Opens or creates the database; nullptr with `error` set when it cannot.
  static std::unique_ptr<ServerStore> Open(const std::filesystem::path& file, StoreOptions options,
                                           std::string* error);
  ~ServerStore();
  ServerStore(const ServerStore&) = delete;
  ServerStore& operator=(const ServerStore&) = delete;

  // Inserts or updates the player. False (logged) on a database failure; nothing changes then.
  bool SubmitPlayer(const PlayerSubmission& submission);
  std::optional<PlayerRecord> FindPlayer(std::string_view device_id);
  // Empty for a device that has never submitted, or on a database failure.
  std::optional<PlayerRanks> Ranks(std::string_view device_id);
  int64_t PlayerCount();
  // The players holding a value of `total`, best first, from place `offset` (0-based), at
  // most `limit` of them. Empty on a database failure.
  std::optional<LeaderboardPage> Leaderboard(RankedTotal total, int64_t offset, int64_t limit);

  // Adds a challenge and returns its id; a device setting the same class, level and feet
  // again gets the id of the one it set before. Empty on a database failure.
  std::optional<int64_t> AddChallenge(const Challenge& challenge, bool* already_there = nullptr);
  // Records the device's completions of challenges it was offered (ids that do not name an
  // open challenge of another device are ignored), then answers its open challenges.
  std::optional<std::vector<Challenge>> UpdateChallenges(std::string_view device_id,
                                                         const std::vector<int64_t>& completed);
  // Challenges of other devices (and the publisher's) this device has not beaten: the newest
  // `open_challenge_limit`, listed oldest first.
  std::optional<std::vector<Challenge>> OpenChallenges(std::string_view device_id);
  std::optional<std::vector<Challenge>> CompletedChallenges(std::string_view device_id, int limit);
  std::optional<std::vector<Challenge>> ChallengesSetBy(std::string_view device_id, int limit);

  // Adds `count` made-up players with spread-out totals for load tests, in one transaction.
  // Ids come from `seed` and never repeat within one call; ids already stored are skipped.
  // Returns the number added, or empty on a database failure.
  std::optional<int64_t> SeedPlayers(int64_t count, uint64_t seed);

 private:
  class RankTrees;
  struct Statements;

  ServerStore(sqlite3* db, StoreOptions options);
  bool Prepare(std::string* error);
  bool LoadRankTrees(std::string* error);
  std::optional<PlayerRecord> FindPlayerLocked(std::string_view device_id, int64_t* row_id);
  std::optional<PlayerRanks> RanksLocked(const PlayerRecord& player);
  std::optional<std::vector<Challenge>> OpenChallengesLocked(std::string_view device_id);
  std::optional<std::vector<Challenge>> ListChallenges(sqlite3_stmt* statement,
                                                       std::string_view device_id, int limit);
  bool Execute(const char* sql);
  void LogFailure(std::string_view what);
  bool StartCheckpoints(const std::filesystem::path& file, std::string* error);
  void RunCheckpoints();

  std::mutex mutex_;
  sqlite3* db_;
  StoreOptions options_;
  std::unique_ptr<Statements> statements_;
  std::unique_ptr<RankTrees> ranks_;
  int64_t player_count_ = 0;

  sqlite3* checkpoint_db_ = nullptr;  // used by checkpointer_ only
  std::thread checkpointer_;
  std::mutex checkpoint_mutex_;
  std::condition_variable checkpoint_wake_;
  bool stopping_ = false;
};

}  // namespace fp::server
