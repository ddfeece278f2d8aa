#pragma once

#include "server/server_store.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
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

// The embedded store: one SQLite file in WAL mode, so a second process (`challenge add`) can
// write while the server reads. Every statement is prepared once with bound values.
// Thread-safe: one connection, used under one lock.
//
// The in-memory rank trees assume this store is the only writer of players while it is open;
// `fullpull-server seed` must not run against the database of a running server.
class SqliteStore final : public ServerStore {
 public:
  // Opens or creates the database; nullptr with `error` set when it cannot.
  static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& file, StoreOptions options,
                                           std::string* error);
  ~SqliteStore() override;

  StoreStatus SubmitPlayer(const PlayerSubmission& submission) override;
  StoreResult<PlayerRecord> FindPlayer(std::string_view device_id) override;
  StoreResult<PlayerRanks> Ranks(std::string_view device_id) override;
  StoreResult<int64_t> PlayerCount() override;
  StoreResult<LeaderboardPage> Leaderboard(RankedTotal total, int64_t offset,
                                           int64_t limit) override;

  StoreResult<int64_t> AddChallenge(const Challenge& challenge,
                                    bool* already_there = nullptr) override;
  StoreResult<std::vector<Challenge>> UpdateChallenges(
      std::string_view device_id, const std::vector<int64_t>& completed) override;
  StoreResult<std::vector<Challenge>> OpenChallenges(std::string_view device_id) override;
  StoreResult<std::vector<Challenge>> CompletedChallenges(std::string_view device_id,
                                                          int limit) override;
  StoreResult<std::vector<Challenge>> ChallengesSetBy(std::string_view device_id,
                                                      int limit) override;

  StoreResult<int64_t> SeedPlayers(int64_t count, uint64_t seed) override;

  StoreResult<StoreCounts> Counts() override;
  StoreStatus ExportPlayers(
      const std::function<bool(const std::vector<PlayerRecord>&)>& batch) override;
  StoreResult<std::vector<Challenge>> ExportChallenges() override;
  StoreStatus ExportCompletions(
      const std::function<bool(const std::vector<Completion>&)>& batch) override;
  StoreStatus ImportPlayers(const std::vector<PlayerRecord>& players) override;
  StoreStatus ImportChallenges(const std::vector<Challenge>& challenges) override;
  StoreStatus ImportCompletions(const std::vector<Completion>& completions) override;

 private:
  class RankTrees;
  struct Statements;

  SqliteStore(sqlite3* db, StoreOptions options);
  bool Prepare(std::string* error);
  bool LoadRankTrees(std::string* error);
  std::optional<PlayerRecord> FindPlayerLocked(std::string_view device_id, int64_t* row_id,
                                               bool* failed);
  std::optional<PlayerRanks> RanksLocked(const PlayerRecord& player);
  std::optional<int64_t> CountBetterLocked(int total, int64_t value);
  std::optional<std::vector<Challenge>> OpenChallengesLocked(std::string_view device_id);
  std::optional<std::vector<Challenge>> ListChallenges(sqlite3_stmt* statement,
                                                       std::string_view device_id, int limit);
  // Runs `write` inside one transaction; rolls back when it returns false.
  bool InTransaction(const char* what, const std::function<bool()>& write);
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
