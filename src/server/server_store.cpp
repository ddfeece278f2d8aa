#include "server/server_store.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <limits>
#include <random>
#include <utility>

namespace fp::server {

// --- log ----------------------------------------------------------------------------------

namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(std::string_view)>& LogSinkSlot() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

}  // namespace

void LogLine(std::string_view line) {
  std::lock_guard lock(LogMutex());
  if (LogSinkSlot()) {
    LogSinkSlot()(line);
    return;
  }
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::fprintf(stderr, "%s %.*s\n", stamp, static_cast<int>(line.size()), line.data());
}

void SetLogSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(LogMutex());
  LogSinkSlot() = std::move(sink);
}

// --- rank trees ---------------------------------------------------------------------------

// Per total, every stored value paired with its player's row id (so equal values stay
// distinct entries), in an order-statistic tree: the number of entries below a key is
// O(log n).
class ServerStore::RankTrees {
 public:
  static constexpr int kTotals = 3;  // total points, feet pulled, average pull

  void Clear() {
    for (Tree& tree : trees_) tree.clear();
  }

  void Replace(int total, int64_t row, std::optional<int64_t> old_value,
               std::optional<int64_t> new_value) {
    Tree& tree = trees_[total];
    if (old_value) tree.erase(Key{*old_value, row});
    if (new_value) tree.insert(Key{*new_value, row});
  }

  // 1 + the number of entries with a strictly greater value; 0 without a value.
  int64_t Rank(int total, std::optional<int64_t> value) const {
    if (!value) return 0;
    const Tree& tree = trees_[total];
    const Key last_equal{*value, std::numeric_limits<int64_t>::max()};
    int64_t at_most = static_cast<int64_t>(tree.order_of_key(last_equal));
    if (tree.find(last_equal) != tree.end()) ++at_most;
    return static_cast<int64_t>(tree.size()) - at_most + 1;
  }

 private:
  using Key = std::pair<int64_t, int64_t>;
  using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;
  Tree trees_[kTotals];
};

// --- statements ---------------------------------------------------------------------------

namespace {

constexpr int kSchemaVersion = 1;

constexpr const char* kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS players(
         id INTEGER PRIMARY KEY,
         device_id TEXT NOT NULL UNIQUE,
         device_type TEXT NOT NULL DEFAULT '',
         total_games_opened INTEGER NOT NULL DEFAULT 0,
         total_sec_played INTEGER NOT NULL DEFAULT 0,
         total_points INTEGER,
         feet_pulled INTEGER,
         avg_pull INTEGER,
         submissions INTEGER NOT NULL DEFAULT 0,
         first_seen INTEGER NOT NULL,
         last_seen INTEGER NOT NULL))",
    // A place is counted from these: the players with a greater value.
    "CREATE INDEX IF NOT EXISTS players_total_points ON players(total_points)",
    "CREATE INDEX IF NOT EXISTS players_feet_pulled ON players(feet_pulled)",
    "CREATE INDEX IF NOT EXISTS players_avg_pull ON players(avg_pull)",
    R"(CREATE TABLE IF NOT EXISTS challenges(
         id INTEGER PRIMARY KEY,
         vehicle_class TEXT NOT NULL,
         comp_level TEXT NOT NULL,
         feet_pulled INTEGER NOT NULL,
         created_by TEXT NOT NULL DEFAULT '',
         created_at INTEGER NOT NULL,
         UNIQUE(created_by, vehicle_class, comp_level, feet_pulled)))",
    R"(CREATE TABLE IF NOT EXISTS completions(
         device_id TEXT NOT NULL,
         challenge_id INTEGER NOT NULL REFERENCES challenges(id) ON DELETE CASCADE,
         completed_at INTEGER NOT NULL,
         PRIMARY KEY(device_id, challenge_id)) WITHOUT ROWID)",
};

constexpr const char* kChallengeColumns =
    "c.id, c.vehicle_class, c.comp_level, c.feet_pulled, c.created_by";

// Binds values and resets the statement when the scope ends, so a failed step never leaves
// a statement half-run for the next caller.
class Bound {
 public:
  explicit Bound(sqlite3_stmt* statement) : statement_(statement) {}
  ~Bound() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;

  Bound& Text(int index, std::string_view text) {
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
    return *this;
  }
  Bound& Int(int index, int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
  }
  Bound& OptionalInt(int index, std::optional<int64_t> value) {
    if (value)
      sqlite3_bind_int64(statement_, index, *value);
    else
      sqlite3_bind_null(statement_, index);
    return *this;
  }
  int Step() { return sqlite3_step(statement_); }
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

std::optional<int64_t> ColumnOptionalInt(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(statement, column);
}

Challenge ReadChallenge(sqlite3_stmt* statement) {
  return Challenge{.id = sqlite3_column_int64(statement, 0),
                   .vehicle_class = ColumnText(statement, 1),
                   .comp_level = ColumnText(statement, 2),
                   .feet_pulled = sqlite3_column_int64(statement, 3),
                   .created_by = ColumnText(statement, 4)};
}

}  // namespace

struct ServerStore::Statements {
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  sqlite3_stmt* find_player = nullptr;
  sqlite3_stmt* upsert_player = nullptr;
  sqlite3_stmt* count_better[RankTrees::kTotals] = {};
  sqlite3_stmt* all_totals = nullptr;
  sqlite3_stmt* seed_player = nullptr;
  sqlite3_stmt* insert_challenge = nullptr;
  sqlite3_stmt* find_challenge = nullptr;
  sqlite3_stmt* complete_challenge = nullptr;
  sqlite3_stmt* open_challenges = nullptr;
  sqlite3_stmt* completed_challenges = nullptr;
  sqlite3_stmt* challenges_set_by = nullptr;
  sqlite3_stmt* leaderboard[RankTrees::kTotals] = {};
  sqlite3_stmt* count_holders[RankTrees::kTotals] = {};

  ~Statements() {
    for (int i = 0; i < RankTrees::kTotals; ++i) {
      sqlite3_finalize(leaderboard[i]);
      sqlite3_finalize(count_holders[i]);
    }
    for (sqlite3_stmt* statement :
         {begin, commit, rollback, find_player, upsert_player, count_better[0], count_better[1],
          count_better[2], all_totals, seed_player, insert_challenge, find_challenge,
          complete_challenge, open_challenges, completed_challenges, challenges_set_by})
      sqlite3_finalize(statement);
  }
};

// --- opening ------------------------------------------------------------------------------

ServerStore::ServerStore(sqlite3* db, StoreOptions options)
    : db_(db),
      options_(options),
      statements_(std::make_unique<Statements>()),
      ranks_(std::make_unique<RankTrees>()) {}

ServerStore::~ServerStore() {
  if (checkpointer_.joinable()) {
    {
      std::lock_guard lock(checkpoint_mutex_);
      stopping_ = true;
    }
    checkpoint_wake_.notify_all();
    checkpointer_.join();
  }
  sqlite3_close_v2(checkpoint_db_);
  statements_.reset();
  // The last connection to close checkpoints the whole log into the database file.
  sqlite3_close_v2(db_);
}

bool ServerStore::StartCheckpoints(const std::filesystem::path& file, std::string* error) {
  if (sqlite3_open_v2(file.c_str(), &checkpoint_db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    *error = std::string("cannot open a second connection: ") + sqlite3_errmsg(checkpoint_db_);
    return false;
  }
  sqlite3_busy_timeout(checkpoint_db_, 5000);
  checkpointer_ = std::thread([this] { RunCheckpoints(); });
  return true;
}

void ServerStore::RunCheckpoints() {
  const auto interval = std::chrono::milliseconds(std::max(10, options_.checkpoint_interval_ms));
  bool reported = false;
  std::unique_lock lock(checkpoint_mutex_);
  while (!checkpoint_wake_.wait_for(lock, interval, [this] { return stopping_; })) {
    lock.unlock();
    // PASSIVE copies what it can without waiting for, or blocking, the writer.
    const int result = sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                 nullptr, nullptr);
    if (result != SQLITE_OK && result != SQLITE_BUSY && !reported) {
      LogLine(std::string("database: checkpoint failed: ") + sqlite3_errmsg(checkpoint_db_));
      reported = true;
    }
    lock.lock();
  }
}

std::unique_ptr<ServerStore> ServerStore::Open(const std::filesystem::path& file,
                                               StoreOptions options, std::string* error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    if (error) *error = "cannot open " + file.string() + ": " + sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  std::unique_ptr<ServerStore> store(new ServerStore(db, options));
  std::string problem;
  if (!store->Prepare(&problem) || !store->LoadRankTrees(&problem) ||
      !store->StartCheckpoints(file, &problem)) {
    if (error) *error = file.string() + ": " + problem;
    return nullptr;
  }
  return store;
}

bool ServerStore::Execute(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
  int result;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  sqlite3_finalize(statement);
  return result == SQLITE_DONE;
}

bool ServerStore::Prepare(std::string* error) {
  auto fail = [&](std::string_view what) {
    *error = std::string(what) + ": " + sqlite3_errmsg(db_);
    return false;
  };
  // WAL lets readers and the one writer work at once; NORMAL syncs at checkpoints only, which
  // can lose the last moments after a power cut but never corrupts the file.
  if (!Execute("PRAGMA journal_mode=WAL") || !Execute("PRAGMA synchronous=NORMAL") ||
      !Execute("PRAGMA foreign_keys=ON") || !Execute("PRAGMA wal_autocheckpoint=0"))
    return fail("cannot set up the database");

  sqlite3_stmt* version_query = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &version_query, nullptr) != SQLITE_OK)
    return fail("cannot read the schema version");
  int version =
      sqlite3_step(version_query) == SQLITE_ROW ? sqlite3_column_int(version_query, 0) : 0;
  sqlite3_finalize(version_query);
  if (version > kSchemaVersion) {
    *error = "made by a newer server (schema " + std::to_string(version) + ")";
    return false;
  }
  if (!Execute("BEGIN IMMEDIATE")) return fail("cannot create the tables");
  for (const char* sql : kSchema) {
    if (!Execute(sql)) {
      std::string reason = sqlite3_errmsg(db_);
      Execute("ROLLBACK");
      *error = "cannot create the tables: " + reason;
      return false;
    }
  }
  // The version is a constant of this program, not outside input.
  if (!Execute("PRAGMA user_version=1") || !Execute("COMMIT")) {
    Execute("ROLLBACK");
    return fail("cannot create the tables");
  }

  Statements& s = *statements_;
  const std::string open_sql =
      std::string("SELECT ") + kChallengeColumns +
      " FROM challenges c WHERE c.created_by <> ?1 AND NOT EXISTS (SELECT 1 FROM completions k"
      " WHERE k.device_id = ?1 AND k.challenge_id = c.id) ORDER BY c.id DESC LIMIT ?2";
  const std::string completed_sql =
      std::string("SELECT ") + kChallengeColumns +
      " FROM completions k JOIN challenges c ON c.id = k.challenge_id WHERE k.device_id = ?1"
      " ORDER BY k.completed_at DESC, c.id DESC LIMIT ?2";
  const std::string set_by_sql = std::string("SELECT ") + kChallengeColumns +
                                 " FROM challenges c WHERE c.created_by = ?1"
                                 " ORDER BY c.id DESC LIMIT ?2";
  const std::pair<sqlite3_stmt**, const char*> all[] = {
      {&s.begin, "BEGIN IMMEDIATE"},
      {&s.commit, "COMMIT"},
      {&s.rollback, "ROLLBACK"},
      {&s.find_player,
       "SELECT id, device_id, device_type, total_games_opened, total_sec_played, total_points,"
       " feet_pulled, avg_pull, submissions FROM players WHERE device_id = ?1"},
      {&s.upsert_player,
       "INSERT INTO players(device_id, device_type, total_games_opened, total_sec_played,"
       " total_points, feet_pulled, avg_pull, submissions, first_seen, last_seen)"
       " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, unixepoch(), unixepoch())"
       " ON CONFLICT(device_id) DO UPDATE SET"
       " device_type = CASE WHEN excluded.device_type = '' THEN device_type"
       " ELSE excluded.device_type END,"
       " total_games_opened = excluded.total_games_opened,"
       " total_sec_played = excluded.total_sec_played,"
       " total_points = coalesce(excluded.total_points, total_points),"
       " feet_pulled = coalesce(excluded.feet_pulled, feet_pulled),"
       " avg_pull = coalesce(excluded.avg_pull, avg_pull),"
       " submissions = submissions + 1, last_seen = excluded.last_seen"
       " RETURNING id, total_points, feet_pulled, avg_pull"},
      {&s.count_better[0], "SELECT count(*) FROM players WHERE total_points > ?1"},
      {&s.count_better[1], "SELECT count(*) FROM players WHERE feet_pulled > ?1"},
      {&s.count_better[2], "SELECT count(*) FROM players WHERE avg_pull > ?1"},
      {&s.leaderboard[0],
       "SELECT device_id, total_points FROM players WHERE total_points IS NOT NULL"
       " ORDER BY total_points DESC, device_id LIMIT ?2 OFFSET ?1"},
      {&s.leaderboard[1],
       "SELECT device_id, feet_pulled FROM players WHERE feet_pulled IS NOT NULL"
       " ORDER BY feet_pulled DESC, device_id LIMIT ?2 OFFSET ?1"},
      {&s.leaderboard[2],
       "SELECT device_id, avg_pull FROM players WHERE avg_pull IS NOT NULL"
       " ORDER BY avg_pull DESC, device_id LIMIT ?2 OFFSET ?1"},
      {&s.count_holders[0], "SELECT count(*) FROM players WHERE total_points IS NOT NULL"},
      {&s.count_holders[1], "SELECT count(*) FROM players WHERE feet_pulled IS NOT NULL"},
      {&s.count_holders[2], "SELECT count(*) FROM players WHERE avg_pull IS NOT NULL"},
      {&s.all_totals, "SELECT id, total_points, feet_pulled, avg_pull FROM players"},
      {&s.seed_player,
       "INSERT OR IGNORE INTO players(device_id, device_type, total_games_opened,"
       " total_sec_played, total_points, feet_pulled, avg_pull, submissions, first_seen,"
       " last_seen) VALUES(?1, 'Google', ?2, ?3, ?4, ?5, ?6, 1, unixepoch(), unixepoch())"},
      {&s.insert_challenge,
       "INSERT INTO challenges(vehicle_class, comp_level, feet_pulled, created_by, created_at)"
       " VALUES(?1, ?2, ?3, ?4, unixepoch()) ON CONFLICT DO NOTHING RETURNING id"},
      {&s.find_challenge,
       "SELECT id FROM challenges WHERE created_by = ?4 AND vehicle_class = ?1"
       " AND comp_level = ?2 AND feet_pulled = ?3"},
      {&s.complete_challenge,
       "INSERT OR IGNORE INTO completions(device_id, challenge_id, completed_at)"
       " SELECT ?1, id, unixepoch() FROM challenges WHERE id = ?2 AND created_by <> ?1"},
      {&s.open_challenges, open_sql.c_str()},
      {&s.completed_challenges, completed_sql.c_str()},
      {&s.challenges_set_by, set_by_sql.c_str()},
  };
  for (const auto& [slot, sql] : all)
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr) != SQLITE_OK)
      return fail("cannot prepare a statement");
  return true;
}

bool ServerStore::LoadRankTrees(std::string* error) {
  ranks_->Clear();
  player_count_ = 0;
  Bound all(statements_->all_totals);
  int result;
  while ((result = all.Step()) == SQLITE_ROW) {
    const int64_t row = sqlite3_column_int64(all.get(), 0);
    if (options_.rank_source == RankSource::memory)
      for (int total = 0; total < RankTrees::kTotals; ++total)
        ranks_->Replace(total, row, std::nullopt, ColumnOptionalInt(all.get(), total + 1));
    ++player_count_;
  }
  if (result != SQLITE_DONE) {
    *error = std::string("cannot read the players: ") + sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

void ServerStore::LogFailure(std::string_view what) {
  LogLine("database: " + std::string(what) + ": " + sqlite3_errmsg(db_));
}

// --- players ------------------------------------------------------------------------------

std::optional<PlayerRecord> ServerStore::FindPlayerLocked(std::string_view device_id,
                                                          int64_t* row_id) {
  Bound find(statements_->find_player);
  find.Text(1, device_id);
  const int result = find.Step();
  if (result != SQLITE_ROW) {
    if (result != SQLITE_DONE) LogFailure("cannot read a player");
    return std::nullopt;
  }
  sqlite3_stmt* row = find.get();
  if (row_id) *row_id = sqlite3_column_int64(row, 0);
  return PlayerRecord{.device_id = ColumnText(row, 1),
                      .device_type = ColumnText(row, 2),
                      .total_games_opened = sqlite3_column_int64(row, 3),
                      .total_sec_played = sqlite3_column_int64(row, 4),
                      .total_points = ColumnOptionalInt(row, 5),
                      .feet_pulled = ColumnOptionalInt(row, 6),
                      .avg_pull = ColumnOptionalInt(row, 7),
                      .submissions = sqlite3_column_int64(row, 8)};
}

bool ServerStore::SubmitPlayer(const PlayerSubmission& submission) {
  std::lock_guard lock(mutex_);
  int64_t row = 0;
  const std::optional<PlayerRecord> before = FindPlayerLocked(submission.device_id, &row);

  Bound upsert(statements_->upsert_player);
  upsert.Text(1, submission.device_id)
      .Text(2, submission.device_type)
      .Int(3, submission.total_games_opened)
      .Int(4, submission.total_sec_played)
      .OptionalInt(5, submission.total_points)
      .OptionalInt(6, submission.feet_pulled)
      .OptionalInt(7, submission.avg_pull);
  if (upsert.Step() != SQLITE_ROW) {
    LogFailure("cannot store a player");
    return false;
  }
  row = sqlite3_column_int64(upsert.get(), 0);
  const std::optional<int64_t> after[RankTrees::kTotals] = {ColumnOptionalInt(upsert.get(), 1),
                                                            ColumnOptionalInt(upsert.get(), 2),
                                                            ColumnOptionalInt(upsert.get(), 3)};
  // RETURNING hands the row over before the statement ends; the change is only committed when
  // the step after it reports done.
  if (upsert.Step() != SQLITE_DONE) {
    LogFailure("cannot store a player");
    return false;
  }
  if (!before) ++player_count_;
  if (options_.rank_source == RankSource::memory) {
    const std::optional<int64_t> old_values[RankTrees::kTotals] = {
        before ? before->total_points : std::nullopt, before ? before->feet_pulled : std::nullopt,
        before ? before->avg_pull : std::nullopt};
    for (int total = 0; total < RankTrees::kTotals; ++total)
      ranks_->Replace(total, row, old_values[total], after[total]);
  }
  return true;
}

std::optional<PlayerRecord> ServerStore::FindPlayer(std::string_view device_id) {
  std::lock_guard lock(mutex_);
  return FindPlayerLocked(device_id, nullptr);
}

std::optional<PlayerRanks> ServerStore::RanksLocked(const PlayerRecord& player) {
  const std::optional<int64_t> values[RankTrees::kTotals] = {player.total_points,
                                                             player.feet_pulled, player.avg_pull};
  int64_t places[RankTrees::kTotals] = {};
  if (options_.rank_source == RankSource::memory) {
    for (int total = 0; total < RankTrees::kTotals; ++total)
      places[total] = ranks_->Rank(total, values[total]);
  } else {
    for (int total = 0; total < RankTrees::kTotals; ++total) {
      if (!values[total]) continue;
      Bound count(statements_->count_better[total]);
      count.Int(1, *values[total]);
      if (count.Step() != SQLITE_ROW) {
        LogFailure("cannot count ranks");
        return std::nullopt;
      }
      places[total] = sqlite3_column_int64(count.get(), 0) + 1;
    }
  }
  return PlayerRanks{.total_players = player_count_,
                     .total_points_rank = places[0],
                     .feet_pulled_rank = places[1],
                     .avg_pull_rank = places[2]};
}

std::optional<PlayerRanks> ServerStore::Ranks(std::string_view device_id) {
  std::lock_guard lock(mutex_);
  const std::optional<PlayerRecord> player = FindPlayerLocked(device_id, nullptr);
  if (!player) return std::nullopt;
  return RanksLocked(*player);
}

int64_t ServerStore::PlayerCount() {
  std::lock_guard lock(mutex_);
  return player_count_;
}

std::optional<LeaderboardPage> ServerStore::Leaderboard(RankedTotal total, int64_t offset,
                                                        int64_t limit) {
  const int column = static_cast<int>(total);
  if (column < 0 || column >= RankTrees::kTotals || offset < 0 || limit < 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  LeaderboardPage page;
  {
    Bound holders(statements_->count_holders[column]);
    if (holders.Step() != SQLITE_ROW) {
      LogFailure("cannot count the leaderboard");
      return std::nullopt;
    }
    page.holders = sqlite3_column_int64(holders.get(), 0);
  }
  if (limit == 0 || offset >= page.holders) return page;
  {
    Bound rows(statements_->leaderboard[column]);
    rows.Int(1, offset).Int(2, limit);
    int step;
    while ((step = rows.Step()) == SQLITE_ROW) {
      const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0));
      page.entries.push_back({.device_id = id ? id : "", .value = sqlite3_column_int64(rows.get(), 1)});
    }
    if (step != SQLITE_DONE) {
      LogFailure("cannot read the leaderboard");
      return std::nullopt;
    }
  }
  // Sorted best first, a value below the one before it has every earlier row strictly above
  // it; only the first row's place needs counting.
  for (size_t i = 0; i < page.entries.size(); ++i) {
    LeaderboardEntry& entry = page.entries[i];
    if (i > 0 && entry.value == page.entries[i - 1].value) {
      entry.rank = page.entries[i - 1].rank;
    } else if (i > 0) {
      entry.rank = offset + static_cast<int64_t>(i) + 1;
    } else {
      Bound count(statements_->count_better[column]);
      count.Int(1, entry.value);
      if (count.Step() != SQLITE_ROW) {
        LogFailure("cannot count ranks");
        return std::nullopt;
      }
      entry.rank = sqlite3_column_int64(count.get(), 0) + 1;
    }
  }
  return page;
}

std::optional<int64_t> ServerStore::SeedPlayers(int64_t count, uint64_t seed) {
  std::lock_guard lock(mutex_);
  std::mt19937_64 random(seed);
  // Multiplying by an odd number is a bijection on 32-bit values, so ids of one call never
  // repeat as long as count stays below 2^32.
  const uint32_t offset = static_cast<uint32_t>(random());
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int64_t> average(0, 400);

  if (Bound(statements_->begin).Step() != SQLITE_DONE) {
    LogFailure("cannot start seeding");
    return std::nullopt;
  }
  int64_t added = 0;
  for (int64_t i = 0; i < count; ++i) {
    char device_id[9];
    std::snprintf(device_id, sizeof device_id, "%08x",
                  static_cast<uint32_t>(offset + static_cast<uint32_t>(i) * 0x9E3779B1u));
    // Most players have little; a few have a lot, and many share a value.
    const double u = unit(random);
    const int64_t pulls = static_cast<int64_t>(u * u * u * 2000);
    const int64_t avg = pulls > 0 ? average(random) : 0;
    Bound insert(statements_->seed_player);
    insert.Text(1, device_id)
        .Int(2, pulls / 3)
        .Int(3, pulls * 120)
        .Int(4, pulls * 5)
        .Int(5, pulls * avg)
        .Int(6, avg);
    if (insert.Step() != SQLITE_DONE) {
      LogFailure("cannot seed a player");
      Bound(statements_->rollback).Step();
      return std::nullopt;
    }
    added += sqlite3_changes(db_);
  }
  if (Bound(statements_->commit).Step() != SQLITE_DONE) {
    LogFailure("cannot finish seeding");
    Bound(statements_->rollback).Step();
    return std::nullopt;
  }
  std::string error;
  if (!LoadRankTrees(&error)) {
    LogLine("database: " + error);
    return std::nullopt;
  }
  return added;
}

// --- challenges ---------------------------------------------------------------------------

std::optional<int64_t> ServerStore::AddChallenge(const Challenge& challenge, bool* already_there) {
  std::lock_guard lock(mutex_);
  for (sqlite3_stmt* statement : {statements_->insert_challenge, statements_->find_challenge}) {
    Bound add(statement);
    add.Text(1, challenge.vehicle_class)
        .Text(2, challenge.comp_level)
        .Int(3, challenge.feet_pulled)
        .Text(4, challenge.created_by);
    const int result = add.Step();
    if (result == SQLITE_ROW) {
      const int64_t id = sqlite3_column_int64(add.get(), 0);
      if (statement == statements_->insert_challenge && add.Step() != SQLITE_DONE) break;
      if (already_there) *already_there = statement == statements_->find_challenge;
      return id;
    }
    if (result != SQLITE_DONE) break;
  }
  LogFailure("cannot add a challenge");
  return std::nullopt;
}

std::optional<std::vector<Challenge>> ServerStore::ListChallenges(sqlite3_stmt* statement,
                                                                  std::string_view device_id,
                                                                  int limit) {
  Bound list(statement);
  list.Text(1, device_id).Int(2, limit);
  std::vector<Challenge> challenges;
  int result;
  while ((result = list.Step()) == SQLITE_ROW) challenges.push_back(ReadChallenge(list.get()));
  if (result != SQLITE_DONE) {
    LogFailure("cannot list challenges");
    return std::nullopt;
  }
  return challenges;
}

std::optional<std::vector<Challenge>> ServerStore::OpenChallengesLocked(
    std::string_view device_id) {
  auto newest_first =
      ListChallenges(statements_->open_challenges, device_id, options_.open_challenge_limit);
  if (newest_first) std::reverse(newest_first->begin(), newest_first->end());
  return newest_first;
}

std::optional<std::vector<Challenge>> ServerStore::UpdateChallenges(
    std::string_view device_id, const std::vector<int64_t>& completed) {
  std::lock_guard lock(mutex_);
  if (!completed.empty()) {
    if (Bound(statements_->begin).Step() != SQLITE_DONE) {
      LogFailure("cannot record completions");
      return std::nullopt;
    }
    for (int64_t id : completed) {
      Bound complete(statements_->complete_challenge);
      complete.Text(1, device_id).Int(2, id);
      if (complete.Step() != SQLITE_DONE) {
        LogFailure("cannot record a completion");
        Bound(statements_->rollback).Step();
        return std::nullopt;
      }
    }
    if (Bound(statements_->commit).Step() != SQLITE_DONE) {
      LogFailure("cannot record completions");
      Bound(statements_->rollback).Step();
      return std::nullopt;
    }
  }
  return OpenChallengesLocked(device_id);
}

std::optional<std::vector<Challenge>> ServerStore::OpenChallenges(std::string_view device_id) {
  std::lock_guard lock(mutex_);
  return OpenChallengesLocked(device_id);
}

std::optional<std::vector<Challenge>> ServerStore::CompletedChallenges(std::string_view device_id,
                                                                       int limit) {
  std::lock_guard lock(mutex_);
  return ListChallenges(statements_->completed_challenges, device_id, limit);
}

std::optional<std::vector<Challenge>> ServerStore::ChallengesSetBy(std::string_view device_id,
                                                                   int limit) {
  std::lock_guard lock(mutex_);
  return ListChallenges(statements_->challenges_set_by, device_id, limit);
}

}  // namespace fp::server
