#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  int64_t first_seen = 0;  // unix time, s
  int64_t last_seen = 0;   // unix time, s
};

// Places are 1-based and shared by ties: one more than the number of players with a strictly
// better (greater) value. 0 means the player has no value stored for that total.
struct PlayerRanks {
  int64_t total_players = 0;
  int64_t total_points_rank = 0;
  int64_t feet_pulled_rank = 0;
  int64_t avg_pull_rank = 0;
};

// The three ranked totals, in the order of the rank answer.
enum class RankedTotal { total_points, feet_pulled, avg_pull };
inline constexpr int kRankedTotals = 3;
std::string_view TotalName(RankedTotal total);

struct LeaderboardEntry {
  int64_t rank = 0;  // as in the rank answer: ties share a place
  std::string device_id{};
  int64_t value = 0;
};

// One page of a total's table, best first; players with equal values are listed by device id.
struct LeaderboardPage {
  std::vector<LeaderboardEntry> entries{};
  int64_t holders = 0;  // players holding a value for this total
};

struct Challenge {
  int64_t id = 0;
  std::string vehicle_class{};  // exact class name, with spaces
  std::string comp_level{};     // exact level name
  int64_t feet_pulled = 0;      // ft
  std::string created_by{};     // device id, empty for the publisher's own
  int64_t created_at = 0;       // unix time, s; filled in by the store
};

// A device beat a challenge.
struct Completion {
  std::string device_id{};
  int64_t challenge_id = 0;
  int64_t completed_at = 0;  // unix time, s
};

struct StoreCounts {
  int64_t players = 0;
  int64_t challenges = 0;
  int64_t completions = 0;
};

// Why a store call has no answer. `unavailable` is a store that cannot be reached right now
// (the server answers 503 and the device tries again later); `failed` is anything else
// (a database error, a record that cannot be read), already logged by the store.
enum class StoreFault { none, failed, unavailable };

// A store answer: a value, or none with the reason. Reads like std::optional, so callers
// that only care whether there is a value write `if (!answer)`. For a lookup, "no value" with
// fault() == none means there is no such record.
template <typename T>
class StoreResult {
 public:
  StoreResult() = default;
  StoreResult(T value) : value_(std::move(value)) {}  // NOLINT: an answer is its value
  StoreResult(std::nullopt_t) {}                      // NOLINT: no such record
  StoreResult(StoreFault fault) : fault_(fault) {}    // NOLINT: a failure
  StoreResult(std::optional<T> value) : value_(std::move(value)) {}  // NOLINT

  explicit operator bool() const { return value_.has_value(); }
  bool has_value() const { return value_.has_value(); }
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  const T& value() const { return value_.value(); }
  operator std::optional<T>() const { return value_; }  // NOLINT
  template <typename U>
  bool operator==(const U& other) const {
    return value_.has_value() && *value_ == other;
  }
  StoreFault fault() const { return fault_; }

 private:
  std::optional<T> value_{};
  StoreFault fault_ = StoreFault::none;
};

// The answer of a store call that returns nothing but success.
class StoreStatus {
 public:
  StoreStatus(bool ok = true) : fault_(ok ? StoreFault::none : StoreFault::failed) {}  // NOLINT
  StoreStatus(StoreFault fault) : fault_(fault) {}                                     // NOLINT
  explicit operator bool() const { return fault_ == StoreFault::none; }
  StoreFault fault() const { return fault_; }

 private:
  StoreFault fault_;
};

// Where ranks are counted in the SQLite store. `memory` keeps an order-statistic tree per
// total, built from the database when the store opens and updated with every write, so a
// place costs O(log n). `sql` counts better scores with an indexed COUNT on every query: the
// same answers, but the cost grows with the number of better players.
enum class RankSource { memory, sql };

struct StoreOptions {
  int open_challenge_limit = 20;  // challenges listed to one device, the newest ones
  // SQLite only.
  RankSource rank_source = RankSource::memory;
  // WAL checkpoints (the only moments that wait for the disk) run on a thread of their own
  // this often, instead of inside whichever request happens to fill the log.
  int checkpoint_interval_ms = 1000;
  // Redis only.
  int redis_connections = 16;  // the most open at once; requests beyond wait for one
  // Connections on which the players' calls of many request threads go out together, one
  // round trip for all the calls waiting at that moment (0: every call on a connection of its
  // own). Redis then reads, answers and logs a batch with one system call each, not one call.
  int redis_pipelines = 2;
  int redis_connect_timeout_ms = 1000;
  int redis_command_timeout_ms = 5000;
  // After a failed connect, requests are answered "unavailable" at once for this long
  // before the next attempt, so a Redis that is down is not asked once per request.
  int redis_retry_interval_ms = 250;
  // Sent with AUTH on every new connection when not empty (`redis_user` for an ACL user, else
  // the default user). Never logged; the server takes them from its environment, never from
  // the address, which is logged.
  std::string redis_user{};
  std::string redis_password{};
};

// Where the store lives, parsed from `sqlite:PATH` or `redis://HOST[:PORT][/DB]`.
struct StoreAddress {
  enum class Kind { sqlite, redis } kind = Kind::sqlite;
  std::filesystem::path file{};  // sqlite
  std::string host{};            // redis
  int port = 6379;
  int database = 0;
  std::string Describe() const;  // for log lines: "sqlite:server.db", "redis://host:6379/0"
};

// Empty with `problem` set when the text is neither form.
std::optional<StoreAddress> ParseStoreAddress(std::string_view text, std::string* problem);

// Made-up players for load tests, handed to `player` one by one: `count` players with
// spread-out totals (most have little, a few a lot, many share a value), ids from `seed` that
// never repeat within one call. Both back ends seed from this, so equal seeds give equal stores.
void MadeUpPlayers(int64_t count, uint64_t seed,
                   const std::function<void(const PlayerSubmission&)>& player);

// The server's data: players with their career totals, challenges and the challenges each
// device has beaten. Every implementation gives the same answers to the same calls, is safe
// to use from many threads at once, and keeps each call one atomic step: a player's record
// and their places never disagree, and a failed call changes nothing.
class ServerStore {
 public:
  // Opens or creates the SQLite store in `file` (kept for callers that only know a file).
  static std::unique_ptr<ServerStore> Open(const std::filesystem::path& file, StoreOptions options,
                                           std::string* error);
  // Opens the store at `address`; nullptr with `error` set (one line) when it cannot.
  static std::unique_ptr<ServerStore> Open(const StoreAddress& address, StoreOptions options,
                                           std::string* error);

  virtual ~ServerStore() = default;
  ServerStore() = default;
  ServerStore(const ServerStore&) = delete;
  ServerStore& operator=(const ServerStore&) = delete;

  // Inserts or updates the player; on a failure nothing changes.
  virtual StoreStatus SubmitPlayer(const PlayerSubmission& submission) = 0;
  // No value and no fault: the device has never submitted.
  virtual StoreResult<PlayerRecord> FindPlayer(std::string_view device_id) = 0;
  virtual StoreResult<PlayerRanks> Ranks(std::string_view device_id) = 0;
  virtual StoreResult<int64_t> PlayerCount() = 0;
  // `limit` entries of a total's table from place `offset` + 1 on (0-based offset into the
  // table), with the number of players holding that total.
  virtual StoreResult<LeaderboardPage> Leaderboard(RankedTotal total, int64_t offset,
                                                   int64_t limit) = 0;

  // Adds a challenge and returns its id; a device setting the same class, level and feet
  // again gets the id of the one it set before.
  virtual StoreResult<int64_t> AddChallenge(const Challenge& challenge,
                                            bool* already_there = nullptr) = 0;
  // Records the device's completions of challenges it was offered (ids that do not name a
  // challenge of another device are ignored), then answers its open challenges.
  virtual StoreResult<std::vector<Challenge>> UpdateChallenges(
      std::string_view device_id, const std::vector<int64_t>& completed) = 0;
  // Challenges of other devices (and the publisher's) this device has not beaten: the newest
  // `open_challenge_limit`, listed oldest first.
  virtual StoreResult<std::vector<Challenge>> OpenChallenges(std::string_view device_id) = 0;
  // Newest completion first (ties: the higher id first).
  virtual StoreResult<std::vector<Challenge>> CompletedChallenges(std::string_view device_id,
                                                                  int limit) = 0;
  // Newest first.
  virtual StoreResult<std::vector<Challenge>> ChallengesSetBy(std::string_view device_id,
                                                              int limit) = 0;

  // Adds MadeUpPlayers(count, seed); ids already stored are skipped. Returns the number added.
  virtual StoreResult<int64_t> SeedPlayers(int64_t count, uint64_t seed) = 0;

  // --- copying a whole store (migration) ---
  virtual StoreResult<StoreCounts> Counts() = 0;
  // Calls `batch` with every player, a few thousand at a time, in no set order; stops early
  // when it returns false.
  virtual StoreStatus ExportPlayers(
      const std::function<bool(const std::vector<PlayerRecord>&)>& batch) = 0;
  virtual StoreResult<std::vector<Challenge>> ExportChallenges() = 0;
  virtual StoreStatus ExportCompletions(
      const std::function<bool(const std::vector<Completion>&)>& batch) = 0;
  // Writes records as they are (ids and times kept). Meant for an empty store; a record that
  // is already there is replaced.
  virtual StoreStatus ImportPlayers(const std::vector<PlayerRecord>& players) = 0;
  virtual StoreStatus ImportChallenges(const std::vector<Challenge>& challenges) = 0;
  virtual StoreStatus ImportCompletions(const std::vector<Completion>& completions) = 0;
};

}  // namespace fp::server
