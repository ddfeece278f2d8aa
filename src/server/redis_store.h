#pragma once

#include "server/server_store.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fp::server {

class RedisConnection;
class RedisPool;
class RedisValue;
struct RedisScript;

// The shared store: every front end on one Redis gives the same answers as one would.
//
// Keys (all under "fullpull:"): a hash per player; one sorted set per ranked total; a counter
// of players; a hash per challenge, a sorted set of every challenge id, a hash from
// (creator, class, level, feet) to id, per device a sorted set of the challenges it set and
// one of those it beat. Every write is one Lua script, so it is one atomic step; a script
// checks every key it will write before its first write, so a key of the wrong type (someone
// else's) fails the call whole, with the key in the log. Reads are one read, or (the places)
// a MULTI block checked against a first read. The players' calls share round trips with
// those of other request threads (RedisPool::Send).
//
// Redis is expected to run with `appendonly yes` and `appendfsync always`: then an answered
// write has reached the disk, as with SQLite. A Redis that differs is named in the log at start.
class RedisStore final : public ServerStore {
 public:
  // Connects (so an unreachable Redis is reported at once) and checks the schema mark.
  static std::unique_ptr<RedisStore> Open(const StoreAddress& address, StoreOptions options,
                                          std::string* error);
  ~RedisStore() override;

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

  // The text a ranked total's sorted set orders by: text order is the reverse of numeric
  // order, so the best value comes first. Exact for every 64-bit value (a score, a double,
  // is exact only to 2^53, and the protocol takes 18-digit totals).
  static std::string RankKey(int64_t value);
  static std::optional<int64_t> ValueOfRankKey(std::string_view key);

 private:
  RedisStore(const StoreAddress& address, StoreOptions options);

  // Runs the script (EVALSHA, or EVAL when Redis has forgotten it after a restart) and hands
  // its answer to `read`, which returns false when the answer has the wrong shape.
  StoreFault RunScript(const RedisScript& script, const std::vector<std::string>& keys,
                       const std::vector<std::string>& args, std::string_view what,
                       const std::function<bool(const RedisValue&)>& read);
  // Runs many calls of one script in one round trip; false (logged) on an error answer.
  StoreFault RunScripts(const RedisScript& script,
                        const std::vector<std::vector<std::string>>& keys_and_args, int key_count,
                        std::string_view what, int64_t* added);
  StoreResult<std::vector<Challenge>> ChallengeRows(const RedisScript& script,
                                                    const std::vector<std::string>& keys,
                                                    const std::vector<std::string>& args,
                                                    std::string_view what, bool oldest_first);
  std::vector<std::string> PlayerKeys(std::string_view device_id) const;
  // The places counted in one script: the atomic answer when plain commands met a submission.
  StoreResult<PlayerRanks> RanksByScript(std::string_view device_id);
  static std::vector<std::string> SubmitArgs(const PlayerSubmission& submission, std::string now,
                                             bool skip_stored);

  StoreOptions options_;
  std::unique_ptr<RedisPool> pool_;
};

}  // namespace fp::server
