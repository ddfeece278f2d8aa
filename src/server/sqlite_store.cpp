/*
 * Keeps players, their three ranked totals, challenges and completions in an SQLite database in
 * WAL mode. Open configures the connection, creates the tables, prepares the statements, fills the
 * rank trees and then starts a thread that checkpoints through a second connection. Calls that
 * read or write data take mutex_, borrow a prepared statement through a Bound, and report a
 * database error as a failure, separate from "not found". The player count and, when ranks come
 * from memory, the rank trees mirror the players table, so they are changed after a write has been
 * committed and not before.
 */
#include "server/sqlite_store.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <limits>
#include <utility>

namespace fp::server {

// --- rank trees ---------------------------------------------------------------------------

// Per total, every stored value paired with its player's row id (so equal values stay
// distinct entries), in an order-statistic tree: the number of entries below a key is
// O(log n).
class SqliteStore::RankTrees {
 public:
  // The same index picks a tree here, a statement in the per-total arrays of Statements and a
  // column of the queries that return the totals, so the order must agree in all of them.
  static constexpr int kTotals = 3;  // total points, feet pulled, average pull

  // Needed before a reload, so that rows deleted or changed since the last load leave no entry
  // behind.
  void Clear() {
    for (Tree& tree : trees_) tree.clear();
  }

  // Moves one player's entry within one tree. The old value has to be the one that was inserted,
  // because the key is the pair of value and row: erasing a pair that is not there does nothing,
  // and the player would then be counted twice. An absent old value means a first entry, an absent
  // new one removes the player from the ranking.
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
    // The largest possible row id makes this key sort after every entry with the same value, so
    // ties fall on the "not greater" side. With stored values 50, 40, 40 and 30, a query for 40
    // finds three entries below the key, and 4 - 3 + 1 gives place 2.
    const Key last_equal{*value, std::numeric_limits<int64_t>::max()};
    int64_t at_most = static_cast<int64_t>(tree.order_of_key(last_equal));
    // order_of_key counts strictly smaller keys, so an entry equal to the key itself has to be
    // added by hand.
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

// Run in order on each open; IF NOT EXISTS makes them do nothing on a file that already has the
// tables, so editing a column here does not alter an existing database. The three totals may be
// NULL, which means the player has no value and no place. The UNIQUE constraints are what the ON
// CONFLICT clauses in Prepare rely on.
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

// ReadChallenge reads these by position, so both must change together. A query that uses them has
// to name the challenges table c.
constexpr const char* kChallengeColumns =
    "c.id, c.vehicle_class, c.comp_level, c.feet_pulled, c.created_by, c.created_at";

// ReadPlayer depends on this order. The row id is left out, and a query that needs it selects it
// in front.
constexpr const char* kPlayerColumns =
    "device_id, device_type, total_games_opened, total_sec_played, total_points, feet_pulled,"
    " avg_pull, submissions, first_seen, last_seen";

// Binds values and resets the statement when the scope ends, so a failed step never leaves
// a statement half-run for the next caller.
class Bound {
 public:
  // The statement is borrowed, not owned, and must not be in another live Bound: whichever ended
  // first would reset it under the other.
  explicit Bound(sqlite3_stmt* statement) : statement_(statement) {}
  ~Bound() {
    // Resetting also ends the read or write the statement holds open, which would otherwise keep a
    // lock on the database or get in the way of a commit. Bindings survive a reset, so they are
    // cleared separately and no value carries over to the next use.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  // A copy would reset the statement when it went out of scope, while the original was still
  // stepping through rows.
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;

  // The length is passed explicitly because a string_view need not end in a zero byte.
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the text may go away before the statement
  // is stepped.
  Bound& Text(int index, std::string_view text) {
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
    return *this;
  }
  Bound& Int(int index, int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
  }
  // An absent value becomes SQL NULL and not 0; the upsert uses that difference to keep a stored
  // total.
  Bound& OptionalInt(int index, std::optional<int64_t> value) {
    if (value)
      sqlite3_bind_int64(statement_, index, *value);
    else
      sqlite3_bind_null(statement_, index);
    return *this;
  }
  // Hands back SQLite's raw code: SQLITE_ROW for a row, SQLITE_DONE at the end, anything else an
  // error that the caller has to handle.
  int Step() { return sqlite3_step(statement_); }
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

std::string ColumnText(sqlite3_stmt* statement, int column) {
  // The text is fetched before its length, since sqlite3_column_bytes then reports the size of the
  // UTF-8 form just produced. The pointer lasts until the next step or reset, hence the copy into
  // a string; NULL becomes an empty string.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

std::optional<int64_t> ColumnOptionalInt(sqlite3_stmt* statement, int column) {
  // sqlite3_column_int64 returns 0 for NULL, so the type has to be tested first to tell a missing
  // total from a real zero.
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(statement, column);
}

// Expects the current row to start with kChallengeColumns at column 0.
Challenge ReadChallenge(sqlite3_stmt* statement) {
  return Challenge{.id = sqlite3_column_int64(statement, 0),
                   .vehicle_class = ColumnText(statement, 1),
                   .comp_level = ColumnText(statement, 2),
                   .feet_pulled = sqlite3_column_int64(statement, 3),
                   .created_by = ColumnText(statement, 4),
                   .created_at = sqlite3_column_int64(statement, 5)};
}

// A player from kPlayerColumns starting at `first`.
PlayerRecord ReadPlayer(sqlite3_stmt* row, int first) {
  // `first` is 1 for find_player, which selects the row id in front, and 0 for all_players, which
  // does not.
  return PlayerRecord{.device_id = ColumnText(row, first),
                      .device_type = ColumnText(row, first + 1),
                      .total_games_opened = sqlite3_column_int64(row, first + 2),
                      .total_sec_played = sqlite3_column_int64(row, first + 3),
                      .total_points = ColumnOptionalInt(row, first + 4),
                      .feet_pulled = ColumnOptionalInt(row, first + 5),
                      .avg_pull = ColumnOptionalInt(row, first + 6),
                      .submissions = sqlite3_column_int64(row, first + 7),
                      .first_seen = sqlite3_column_int64(row, first + 8),
                      .last_seen = sqlite3_column_int64(row, first + 9)};
}

}  // namespace

// Statements compiled once by Prepare and reused for the life of the store. They belong to the
// main connection, so they are used under mutex_ and finalized before that connection is closed.
struct SqliteStore::Statements {
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  sqlite3_stmt* find_player = nullptr;
  sqlite3_stmt* upsert_player = nullptr;
  // Used when ranks are not kept in memory; the trees answer the same question otherwise.
  sqlite3_stmt* count_better[RankTrees::kTotals] = {};
  sqlite3_stmt* leaderboard[RankTrees::kTotals] = {};
  sqlite3_stmt* count_ranked[RankTrees::kTotals] = {};
  // Feeds LoadRankTrees: the row id, then the three totals in index order.
  sqlite3_stmt* all_totals = nullptr;
  // Unlike upsert_player, this leaves a player that already exists untouched.
  sqlite3_stmt* seed_player = nullptr;
  sqlite3_stmt* insert_challenge = nullptr;
  sqlite3_stmt* find_challenge = nullptr;
  sqlite3_stmt* complete_challenge = nullptr;
  sqlite3_stmt* open_challenges = nullptr;
  sqlite3_stmt* completed_challenges = nullptr;
  sqlite3_stmt* challenges_set_by = nullptr;
  sqlite3_stmt* counts = nullptr;
  sqlite3_stmt* all_players = nullptr;
  sqlite3_stmt* all_challenges = nullptr;
  sqlite3_stmt* all_completions = nullptr;
  sqlite3_stmt* import_player = nullptr;
  sqlite3_stmt* import_challenge = nullptr;
  sqlite3_stmt* import_completion = nullptr;

  // A statement added above has to be listed here too, and in the table in Prepare. Finalizing a
  // null pointer does nothing, so this also works when Prepare stopped halfway.
  ~Statements() {
    for (sqlite3_stmt* statement : {begin,
                                    commit,
                                    rollback,
                                    find_player,
                                    upsert_player,
                                    count_better[0],
                                    count_better[1],
                                    count_better[2],
                                    leaderboard[0],
                                    leaderboard[1],
                                    leaderboard[2],
                                    count_ranked[0],
                                    count_ranked[1],
                                    count_ranked[2],
                                    all_totals,
                                    seed_player,
                                    insert_challenge,
                                    find_challenge,
                                    complete_challenge,
                                    open_challenges,
                                    completed_challenges,
                                    challenges_set_by,
                                    counts,
                                    all_players,
                                    all_challenges,
                                    all_completions,
                                    import_player,
                                    import_challenge,
                                    import_completion})
      sqlite3_finalize(statement);
  }
};

// --- opening ------------------------------------------------------------------------------

SqliteStore::SqliteStore(sqlite3* db, StoreOptions options)
    : db_(db),
      options_(options),
      statements_(std::make_unique<Statements>()),
      ranks_(std::make_unique<RankTrees>()) {}

// The order matters: the thread is joined before its connection is closed, and the statements are
// finalized before the main connection goes, because sqlite3_close_v2 puts off the real close
// while statements remain.
SqliteStore::~SqliteStore() {
  // There is no thread to join when Open gave up before starting it.
  if (checkpointer_.joinable()) {
    {
      // Setting the flag under the mutex keeps the change from slipping in between the thread's
      // test of the flag and its wait, where the notification would be lost and the thread would
      // sleep out the whole interval.
      std::lock_guard lock(checkpoint_mutex_);
      stopping_ = true;
    }
    checkpoint_wake_.notify_all();
    checkpointer_.join();
  }
  // Still null when Open failed earlier, which sqlite3_close_v2 accepts.
  sqlite3_close_v2(checkpoint_db_);
  statements_.reset();
  // The last connection to close checkpoints the whole log into the database file.
  sqlite3_close_v2(db_);
}

// Gives the checkpointer its own connection, so copying the log does not need mutex_ and does not
// hold up store calls. When opening fails the handle is kept, first for its error message and then
// for the destructor to close. `error` must not be null.
bool SqliteStore::StartCheckpoints(const std::filesystem::path& file, std::string* error) {
  if (sqlite3_open_v2(file.c_str(), &checkpoint_db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    *error = std::string("cannot open a second connection: ") + sqlite3_errmsg(checkpoint_db_);
    return false;
  }
  // Set before the thread starts, because the connection was opened without SQLite's own locking
  // and from then on belongs to that thread until it is joined.
  sqlite3_busy_timeout(checkpoint_db_, 5000);
  checkpointer_ = std::thread([this] { RunCheckpoints(); });
  return true;
}

// Body of the checkpoint thread. Automatic checkpoints are turned off in Prepare, so without this
// loop the log would keep growing while the store is open.
void SqliteStore::RunCheckpoints() {
  // The floor of 10 ms keeps a zero or negative setting from turning the loop into a busy spin; a
  // setting of 3 becomes 10, one of 1000 stays as it is.
  const auto interval = std::chrono::milliseconds(std::max(10, options_.checkpoint_interval_ms));
  bool reported = false;
  std::unique_lock lock(checkpoint_mutex_);
  // wait_for returns the value of the predicate: false after a quiet interval, which runs a
  // checkpoint, and true once stopping_ is set, which ends the loop. The predicate also absorbs
  // spurious wakeups.
  while (!checkpoint_wake_.wait_for(lock, interval, [this] { return stopping_; })) {
    // The lock is released while the disk is busy, so the destructor can set stopping_ without
    // waiting for the copy.
    lock.unlock();
    // PASSIVE copies what it can without waiting for, or blocking, the writer.
    const int result = sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                 nullptr, nullptr);
    // Busy is an ordinary outcome that the next round makes up for. Other errors are logged the
    // first time and then kept quiet, so a lasting fault does not fill the log at every interval.
    if (result != SQLITE_OK && result != SQLITE_BUSY && !reported) {
      LogLine(std::string("database: checkpoint failed: ") + sqlite3_errmsg(checkpoint_db_));
      reported = true;
    }
    // The wait at the top of the loop needs the lock held again.
    lock.lock();
  }
}

// Returns null on failure, with the reason in `error` if one was given. None of the steps takes
// mutex_, since no other caller can have the store yet.
std::unique_ptr<SqliteStore> SqliteStore::Open(const std::filesystem::path& file,
                                               StoreOptions options, std::string* error) {
  sqlite3* db = nullptr;
  // NOMUTEX drops SQLite's per-connection locking, so two threads must not use this connection at
  // once; mutex_ sees to that in the store's own calls.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // A failed open normally still yields a handle that holds the message, so the text is read
    // first and the handle closed afterwards.
    if (error) *error = "cannot open " + file.string() + ": " + sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  // From here the store owns the connection, and the early return below closes it through the
  // destructor.
  std::unique_ptr<SqliteStore> store(new SqliteStore(db, options));
  std::string problem;
  // Prepare comes first because LoadRankTrees needs its tables and the all_totals statement. The
  // thread starts last, once the rest has succeeded. The helpers write to `problem` without
  // testing it, which lets the caller pass a null `error`.
  if (!store->Prepare(&problem) || !store->LoadRankTrees(&problem) ||
      !store->StartCheckpoints(file, &problem)) {
    if (error) *error = file.string() + ": " + problem;
    return nullptr;
  }
  return store;
}

// Compiles, runs and discards one statement; text after the first statement in `sql` would be
// ignored.
bool SqliteStore::Execute(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
  int result;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  sqlite3_finalize(statement);
  return result == SQLITE_DONE;
}

bool SqliteStore::Prepare(std::string* error) {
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
  // A newly created file reports version 0, which passes the check below like the current version
  // does.
  int version =
      sqlite3_step(version_query) == SQLITE_ROW ? sqlite3_column_int(version_query, 0) : 0;
  sqlite3_finalize(version_query);
  // Refused before anything is created, so a file with a layout this code does not know keeps its
  // tables as they are.
  if (version > kSchemaVersion) {
    *error = "made by a newer server (schema " + std::to_string(version) + ")";
    return false;
  }
  // IMMEDIATE takes the write lock at once, so a second process opening the same file waits here,
  // and the tables appear all together or not at all.
  if (!Execute("BEGIN IMMEDIATE")) return fail("cannot create the tables");
  for (const char* sql : kSchema) {
    if (!Execute(sql)) {
      // Copied before the rollback, which is a database call of its own and would replace the
      // connection's message.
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

  // Statements are compiled after the tables are created, because SQLite resolves table and column
  // names at that point.
  Statements& s = *statements_;
  // Challenges set by someone else that this device has not completed. Descending order makes the
  // limit keep the newest ones; OpenChallengesLocked turns them round afterwards.
  const std::string open_sql =
      std::string("SELECT ") + kChallengeColumns +
      " FROM challenges c WHERE c.created_by <> ?1 AND NOT EXISTS (SELECT 1 FROM completions k"
      " WHERE k.device_id = ?1 AND k.challenge_id = c.id) ORDER BY c.id DESC LIMIT ?2";
  // Most recent completion first, with the higher id first when two share the same second.
  const std::string completed_sql =
      std::string("SELECT ") + kChallengeColumns +
      " FROM completions k JOIN challenges c ON c.id = k.challenge_id WHERE k.device_id = ?1"
      " ORDER BY k.completed_at DESC, c.id DESC LIMIT ?2";
  const std::string set_by_sql = std::string("SELECT ") + kChallengeColumns +
                                 " FROM challenges c WHERE c.created_by = ?1"
                                 " ORDER BY c.id DESC LIMIT ?2";
  // The row id sits at column 0, so the player starts at column 1.
  const std::string find_sql =
      std::string("SELECT id, ") + kPlayerColumns + " FROM players WHERE device_id = ?1";
  const std::string all_players_sql = std::string("SELECT ") + kPlayerColumns + " FROM players";
  const std::string all_challenges_sql =
      std::string("SELECT ") + kChallengeColumns + " FROM challenges c ORDER BY c.id";
  // Pairs each slot with its SQL; the pointers borrow from the strings above, which must outlive
  // the loop. The upsert treats a missing total as "no news": a stored 900 stays 900 when the
  // submission has none, but becomes 700 when it says 700. It also keeps the device type if the
  // new one is empty, leaves first_seen alone and returns the totals as stored. The player import
  // instead overwrites every field, NULLs included.
  const std::pair<sqlite3_stmt**, const char*> all[] = {
      {&s.begin, "BEGIN IMMEDIATE"},
      {&s.commit, "COMMIT"},
      {&s.rollback, "ROLLBACK"},
      {&s.find_player, find_sql.c_str()},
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
      // Ties are listed by device id, the order a sorted set of "value:device" keeps too.
      {&s.leaderboard[0],
       "SELECT device_id, total_points FROM players WHERE total_points IS NOT NULL"
       " ORDER BY total_points DESC, device_id LIMIT ?2 OFFSET ?1"},
      {&s.leaderboard[1],
       "SELECT device_id, feet_pulled FROM players WHERE feet_pulled IS NOT NULL"
       " ORDER BY feet_pulled DESC, device_id LIMIT ?2 OFFSET ?1"},
      {&s.leaderboard[2],
       "SELECT device_id, avg_pull FROM players WHERE avg_pull IS NOT NULL"
       " ORDER BY avg_pull DESC, device_id LIMIT ?2 OFFSET ?1"},
      {&s.count_ranked[0], "SELECT count(total_points) FROM players"},
      {&s.count_ranked[1], "SELECT count(feet_pulled) FROM players"},
      {&s.count_ranked[2], "SELECT count(avg_pull) FROM players"},
      {&s.all_totals, "SELECT id, total_points, feet_pulled, avg_pull FROM players"},
      {&s.counts,
       "SELECT (SELECT count(*) FROM players), (SELECT count(*) FROM challenges),"
       " (SELECT count(*) FROM completions)"},
      {&s.all_players, all_players_sql.c_str()},
      {&s.all_challenges, all_challenges_sql.c_str()},
      {&s.all_completions, "SELECT device_id, challenge_id, completed_at FROM completions"},
      {&s.import_player,
       "INSERT INTO players(device_id, device_type, total_games_opened, total_sec_played,"
       " total_points, feet_pulled, avg_pull, submissions, first_seen, last_seen)"
       " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT(device_id) DO UPDATE SET"
       " device_type = excluded.device_type, total_games_opened = excluded.total_games_opened,"
       " total_sec_played = excluded.total_sec_played, total_points = excluded.total_points,"
       " feet_pulled = excluded.feet_pulled, avg_pull = excluded.avg_pull,"
       " submissions = excluded.submissions, first_seen = excluded.first_seen,"
       " last_seen = excluded.last_seen RETURNING id"},
      {&s.import_challenge,
       "INSERT OR REPLACE INTO challenges(id, vehicle_class, comp_level, feet_pulled,"
       " created_by, created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6)"},
      {&s.import_completion,
       "INSERT OR REPLACE INTO completions(device_id, challenge_id, completed_at)"
       " VALUES(?1, ?2, ?3)"},
      {&s.seed_player,
       "INSERT OR IGNORE INTO players(device_id, device_type, total_games_opened,"
       " total_sec_played, total_points, feet_pulled, avg_pull, submissions, first_seen,"
       " last_seen) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, unixepoch(), unixepoch())"},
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
  // PERSISTENT tells SQLite that the statement will be kept for a long time. If one fails to
  // compile, those already made are finalized with statements_.
  for (const auto& [slot, sql] : all)
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr) != SQLITE_OK)
      return fail("cannot prepare a statement");
  return true;
}

// Rebuilds the in-memory state from the players table, on opening and again after seeding.
// Starting from empty trees and a zero count keeps a second load from adding to the first.
bool SqliteStore::LoadRankTrees(std::string* error) {
  ranks_->Clear();
  player_count_ = 0;
  Bound all(statements_->all_totals);
  int result;
  while ((result = all.Step()) == SQLITE_ROW) {
    const int64_t row = sqlite3_column_int64(all.get(), 0);
    // The trees are filled only if ranks are answered from memory, while the player count is kept
    // either way. Total 0 is read from column 1, since column 0 is the row id.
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

// The message describes the latest call on the main connection, so this has to run before another
// call replaces it.
void SqliteStore::LogFailure(std::string_view what) {
  LogLine("database: " + std::string(what) + ": " + sqlite3_errmsg(db_));
}

// --- players ------------------------------------------------------------------------------

std::optional<PlayerRecord> SqliteStore::FindPlayerLocked(std::string_view device_id,
                                                          int64_t* row_id, bool* failed) {
  // The caller holds mutex_. An empty result can mean that there is no such player or that the
  // read failed; `failed` tells them apart. It is set to true on an error but never to false, so
  // callers start it at false.
  Bound find(statements_->find_player);
  find.Text(1, device_id);
  const int result = find.Step();
  if (result != SQLITE_ROW) {
    if (result != SQLITE_DONE) {
      LogFailure("cannot read a player");
      if (failed) *failed = true;
    }
    return std::nullopt;
  }
  // Written only when the player exists; otherwise the caller's value stays.
  if (row_id) *row_id = sqlite3_column_int64(find.get(), 0);
  return ReadPlayer(find.get(), 1);
}

// Reads the old record, upserts, and then moves the rank entries, all under one lock so that no
// other store call can change the player in between.
StoreStatus SqliteStore::SubmitPlayer(const PlayerSubmission& submission) {
  std::lock_guard lock(mutex_);
  int64_t row = 0;
  bool failed = false;
  // The old totals are the keys to erase from the trees, and a missing record means the player
  // count has to grow.
  const std::optional<PlayerRecord> before = FindPlayerLocked(submission.device_id, &row, &failed);
  if (failed) return false;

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
  // Taken from the upsert because a new player had no row id until now.
  row = sqlite3_column_int64(upsert.get(), 0);
  // These are the stored totals after the merge, not the submitted ones. With 900 stored and no
  // total submitted this holds 900, so the entry is put back instead of being dropped.
  const std::optional<int64_t> after[RankTrees::kTotals] = {ColumnOptionalInt(upsert.get(), 1),
                                                            ColumnOptionalInt(upsert.get(), 2),
                                                            ColumnOptionalInt(upsert.get(), 3)};
  // RETURNING hands the row over before the statement ends; the change is only committed when
  // the step after it reports done.
  if (upsert.Step() != SQLITE_DONE) {
    LogFailure("cannot store a player");
    return false;
  }
  // Reached once the write is committed, so a failed submission changes neither the count nor the
  // trees.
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

// A player that does not exist comes back as an empty result, a failed read as a fault.
StoreResult<PlayerRecord> SqliteStore::FindPlayer(std::string_view device_id) {
  std::lock_guard lock(mutex_);
  bool failed = false;
  auto player = FindPlayerLocked(device_id, nullptr, &failed);
  if (failed) return StoreFault::failed;
  return player;
}

// How many players have a strictly greater value in this total, from the trees or from SQL. Both
// give the same number: with 50, 40, 40 and 30 stored, the answer for 40 is 1. The caller holds
// mutex_.
std::optional<int64_t> SqliteStore::CountBetterLocked(int total, int64_t value) {
  // Rank is a place that starts at 1, so one less is the number of players ahead. This path cannot
  // fail, unlike the query below.
  if (options_.rank_source == RankSource::memory) return ranks_->Rank(total, value) - 1;
  Bound count(statements_->count_better[total]);
  count.Int(1, value);
  if (count.Step() != SQLITE_ROW) {
    LogFailure("cannot count ranks");
    return std::nullopt;
  }
  return sqlite3_column_int64(count.get(), 0);
}

// The caller holds mutex_. An empty result means that a count failed, not that the player is
// unranked.
std::optional<PlayerRanks> SqliteStore::RanksLocked(const PlayerRecord& player) {
  const std::optional<int64_t> values[RankTrees::kTotals] = {player.total_points,
                                                             player.feet_pulled, player.avg_pull};
  int64_t places[RankTrees::kTotals] = {};
  for (int total = 0; total < RankTrees::kTotals; ++total) {
    // A total without a value keeps place 0, which cannot be mistaken for a real place because
    // those start at 1.
    if (!values[total]) continue;
    const std::optional<int64_t> better = CountBetterLocked(total, *values[total]);
    if (!better) return std::nullopt;
    places[total] = *better + 1;
  }
  // total_players counts everyone in the table, including players who have no value in one or more
  // totals.
  return PlayerRanks{.total_players = player_count_,
                     .total_points_rank = places[0],
                     .feet_pulled_rank = places[1],
                     .avg_pull_rank = places[2]};
}

// The lookup and the counts share one lock, so the places match the totals they were worked out
// from.
StoreResult<PlayerRanks> SqliteStore::Ranks(std::string_view device_id) {
  std::lock_guard lock(mutex_);
  bool failed = false;
  const std::optional<PlayerRecord> player = FindPlayerLocked(device_id, nullptr, &failed);
  if (failed) return StoreFault::failed;
  if (!player) return std::nullopt;
  auto ranks = RanksLocked(*player);
  if (!ranks) return StoreFault::failed;
  return *ranks;
}

StoreResult<int64_t> SqliteStore::PlayerCount() {
  std::lock_guard lock(mutex_);
  // Answered from the running count that loading, submitting and importing keep up to date,
  // without a query.
  return player_count_;
}

StoreResult<LeaderboardPage> SqliteStore::Leaderboard(RankedTotal total, int64_t offset,
                                                      int64_t limit) {
  std::lock_guard lock(mutex_);
  // The enum's numeric value is used as the index, so its enumerators must follow the order of the
  // total arrays.
  const int index = static_cast<int>(total);
  LeaderboardPage board;
  {
    Bound page(statements_->leaderboard[index]);
    // SQLite takes a negative LIMIT as no limit at all, so the clamp turns -1 into an empty page
    // instead of the whole table.
    page.Int(1, std::max<int64_t>(0, offset)).Int(2, std::max<int64_t>(0, limit));
    int result;
    while ((result = page.Step()) == SQLITE_ROW)
      board.entries.push_back(
          {.device_id = ColumnText(page.get(), 0), .value = sqlite3_column_int64(page.get(), 1)});
    if (result != SQLITE_DONE) {
      LogFailure("cannot read the leaderboard");
      return StoreFault::failed;
    }
  }
  if (!board.entries.empty()) {
    // The first entry may sit inside a group of ties that began on an earlier page.
    const std::optional<int64_t> better = CountBetterLocked(index, board.entries.front().value);
    if (!better) return StoreFault::failed;
    // Equal values share a place, and a new value takes its position in the full list. With 50,
    // 40, 40, 40, 30 stored and offset 2, the page is 40, 40, 30: one player is ahead of the first
    // 40, so both 40s get 2, and the 30 at index 2 gets 2 + 2 + 1 = 5.
    board.entries.front().rank = *better + 1;
    for (size_t i = 1; i < board.entries.size(); ++i)
      board.entries[i].rank = board.entries[i].value == board.entries[i - 1].value
                                  ? board.entries[i - 1].rank
                                  : std::max<int64_t>(0, offset) + static_cast<int64_t>(i) + 1;
  }
  // Counts the players that have this total, since count of a column skips NULL. It runs for an
  // empty page too, so a caller past the end still learns the size of the list.
  Bound count(statements_->count_ranked[index]);
  if (count.Step() != SQLITE_ROW) {
    LogFailure("cannot count ranked players");
    return StoreFault::failed;
  }
  board.holders = sqlite3_column_int64(count.get(), 0);
  return board;
}

// Runs `write` between BEGIN and COMMIT, and rolls back when it returns false or the commit fails.
// The caller holds mutex_ and must not be inside another transaction, because SQLite does not nest
// BEGIN. State kept in memory is not undone, so callers update it after this returns true.
bool SqliteStore::InTransaction(const char* what, const std::function<bool()>& write) {
  // The temporary Bound resets the statement at the end of the condition, leaving it ready for the
  // next transaction.
  if (Bound(statements_->begin).Step() != SQLITE_DONE) {
    LogFailure(what);
    return false;
  }
  if (!write() || Bound(statements_->commit).Step() != SQLITE_DONE) {
    // Logged before the rollback so that the message still belongs to the failure.
    LogFailure(what);
    // The result is ignored: after some errors SQLite has already rolled back by itself, and this
    // step then merely reports that no transaction is open.
    Bound(statements_->rollback).Step();
    return false;
  }
  return true;
}

StoreResult<int64_t> SqliteStore::SeedPlayers(int64_t count, uint64_t seed) {
  std::lock_guard lock(mutex_);
  int64_t added = 0;
  // One transaction for the whole run spares a commit per player and leaves no partial set behind
  // after an error.
  const bool ok = InTransaction("cannot seed players", [&] {
    bool stepped = true;
    MadeUpPlayers(count, seed, [&](const PlayerSubmission& player) {
      // The callback has no way to stop the generator, so after a failure the remaining players
      // are passed over.
      if (!stepped) return;
      Bound insert(statements_->seed_player);
      insert.Text(1, player.device_id)
          .Text(2, player.device_type)
          .Int(3, player.total_games_opened)
          .Int(4, player.total_sec_played)
          .OptionalInt(5, player.total_points)
          .OptionalInt(6, player.feet_pulled)
          .OptionalInt(7, player.avg_pull);
      stepped = insert.Step() == SQLITE_DONE;
      // An ignored duplicate changes 0 rows and a new player 1, so for 100 generated players of
      // which 3 exist this adds up to 97.
      added += sqlite3_changes(db_);
    });
    return stepped;
  });
  if (!ok) return StoreFault::failed;
  std::string error;
  // The insert does not return row ids, so the trees and the player count are rebuilt from the
  // table instead of being updated one by one.
  if (!LoadRankTrees(&error)) {
    LogLine("database: " + error);
    return StoreFault::failed;
  }
  return added;
}

// --- challenges ---------------------------------------------------------------------------

StoreResult<int64_t> SqliteStore::AddChallenge(const Challenge& challenge, bool* already_there) {
  std::lock_guard lock(mutex_);
  // Tries the insert first and looks the challenge up if that yields no row, which happens when
  // the same creator already set the same one. Both statements number their parameters alike, so
  // one set of bindings serves either.
  for (sqlite3_stmt* statement : {statements_->insert_challenge, statements_->find_challenge}) {
    Bound add(statement);
    add.Text(1, challenge.vehicle_class)
        .Text(2, challenge.comp_level)
        .Int(3, challenge.feet_pulled)
        .Text(4, challenge.created_by);
    const int result = add.Step();
    if (result == SQLITE_ROW) {
      const int64_t id = sqlite3_column_int64(add.get(), 0);
      // The new id arrives before the insert has finished; the second step completes it. The
      // lookup writes nothing and needs no such step.
      if (statement == statements_->insert_challenge && add.Step() != SQLITE_DONE) break;
      if (already_there) *already_there = statement == statements_->find_challenge;
      return id;
    }
    // SQLITE_DONE without a row moves from the insert to the lookup. An error, or a lookup that
    // finds nothing, ends in the failure below.
    if (result != SQLITE_DONE) break;
  }
  LogFailure("cannot add a challenge");
  return StoreFault::failed;
}

// Shared by the three per-device lists, so the statement must take the device as ?1 and the limit
// as ?2 and select kChallengeColumns. The order is the statement's own. The caller holds mutex_.
std::optional<std::vector<Challenge>> SqliteStore::ListChallenges(sqlite3_stmt* statement,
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

std::optional<std::vector<Challenge>> SqliteStore::OpenChallengesLocked(
    std::string_view device_id) {
  auto newest_first =
      ListChallenges(statements_->open_challenges, device_id, options_.open_challenge_limit);
  // The query picks the newest up to the limit, and the reversal puts the oldest of those first.
  // With open ids 1 to 5 and a limit of 3, it returns 5, 4, 3 and the caller gets 3, 4, 5.
  if (newest_first) std::reverse(newest_first->begin(), newest_first->end());
  return newest_first;
}

namespace {

// Turns a missing list into a fault. An empty list is a normal answer and passes through as one.
StoreResult<std::vector<Challenge>> Listed(std::optional<std::vector<Challenge>> list) {
  if (!list) return StoreFault::failed;
  return std::move(*list);
}

}  // namespace

// Records the completions and reads the open list under the same lock, so the answer already
// leaves out what was just completed.
StoreResult<std::vector<Challenge>> SqliteStore::UpdateChallenges(
    std::string_view device_id, const std::vector<int64_t>& completed) {
  std::lock_guard lock(mutex_);
  // With nothing to record the call does not open a write transaction.
  if (!completed.empty()) {
    const bool recorded = InTransaction("cannot record completions", [&] {
      for (int64_t id : completed) {
        Bound complete(statements_->complete_challenge);
        complete.Text(1, device_id).Int(2, id);
        // An unknown id, the device's own challenge or one completed before inserts no row but
        // still ends in SQLITE_DONE, so it is skipped quietly. A real error undoes the whole
        // batch.
        if (complete.Step() != SQLITE_DONE) return false;
      }
      return true;
    });
    if (!recorded) return StoreFault::failed;
  }
  return Listed(OpenChallengesLocked(device_id));
}

StoreResult<std::vector<Challenge>> SqliteStore::OpenChallenges(std::string_view device_id) {
  std::lock_guard lock(mutex_);
  return Listed(OpenChallengesLocked(device_id));
}

StoreResult<std::vector<Challenge>> SqliteStore::CompletedChallenges(std::string_view device_id,
                                                                     int limit) {
  std::lock_guard lock(mutex_);
  return Listed(ListChallenges(statements_->completed_challenges, device_id, limit));
}

StoreResult<std::vector<Challenge>> SqliteStore::ChallengesSetBy(std::string_view device_id,
                                                                 int limit) {
  std::lock_guard lock(mutex_);
  return Listed(ListChallenges(statements_->challenges_set_by, device_id, limit));
}

// --- copying the whole store --------------------------------------------------------------

StoreResult<StoreCounts> SqliteStore::Counts() {
  std::lock_guard lock(mutex_);
  // Counted from the tables in a single statement, so the three numbers belong to the same state
  // of the database.
  Bound counts(statements_->counts);
  if (counts.Step() != SQLITE_ROW) {
    LogFailure("cannot count the records");
    return StoreFault::failed;
  }
  return StoreCounts{.players = sqlite3_column_int64(counts.get(), 0),
                     .challenges = sqlite3_column_int64(counts.get(), 1),
                     .completions = sqlite3_column_int64(counts.get(), 2)};
}

namespace {

// Limits how many records an export holds in memory at a time: 12000 players are handed over as
// 5000, 5000 and 2000.
constexpr size_t kExportBatch = 5000;

}  // namespace

// Passes the table on in batches, in no promised order. The callback runs while mutex_ is held, so
// other store calls wait until it returns.
StoreStatus SqliteStore::ExportPlayers(
    const std::function<bool(const std::vector<PlayerRecord>&)>& batch) {
  std::lock_guard lock(mutex_);
  Bound all(statements_->all_players);
  std::vector<PlayerRecord> players;
  int result;
  while ((result = all.Step()) == SQLITE_ROW) {
    players.push_back(ReadPlayer(all.get(), 0));
    if (players.size() == kExportBatch) {
      // A false from the callback means that the receiver wants no more; that counts as success,
      // not as a database failure.
      if (!batch(players)) return true;
      players.clear();
    }
  }
  // Earlier batches have been delivered by now, so after a failure the receiver may hold part of
  // the table.
  if (result != SQLITE_DONE) {
    LogFailure("cannot read the players");
    return false;
  }
  // The last, partly filled batch. Its answer does not matter because nothing is left to stop.
  if (!players.empty()) batch(players);
  return true;
}

// Returns everything in one list, in id order, where the players and completions go out in
// batches.
StoreResult<std::vector<Challenge>> SqliteStore::ExportChallenges() {
  std::lock_guard lock(mutex_);
  Bound all(statements_->all_challenges);
  std::vector<Challenge> challenges;
  int result;
  while ((result = all.Step()) == SQLITE_ROW) challenges.push_back(ReadChallenge(all.get()));
  if (result != SQLITE_DONE) {
    LogFailure("cannot read the challenges");
    return StoreFault::failed;
  }
  return challenges;
}

// Works in batches like ExportPlayers, with the same lock held during the callback and the same
// meaning of a false return.
StoreStatus SqliteStore::ExportCompletions(
    const std::function<bool(const std::vector<Completion>&)>& batch) {
  std::lock_guard lock(mutex_);
  Bound all(statements_->all_completions);
  std::vector<Completion> completions;
  int result;
  while ((result = all.Step()) == SQLITE_ROW) {
    completions.push_back({.device_id = ColumnText(all.get(), 0),
                           .challenge_id = sqlite3_column_int64(all.get(), 1),
                           .completed_at = sqlite3_column_int64(all.get(), 2)});
    if (completions.size() == kExportBatch) {
      if (!batch(completions)) return true;
      completions.clear();
    }
  }
  if (result != SQLITE_DONE) {
    LogFailure("cannot read the completions");
    return false;
  }
  if (!completions.empty()) batch(completions);
  return true;
}

StoreStatus SqliteStore::ImportPlayers(const std::vector<PlayerRecord>& players) {
  std::lock_guard lock(mutex_);
  // The rank trees follow once the transaction is committed, as after a submission.
  struct Change {
    int64_t row = 0;
    std::optional<PlayerRecord> before;
    // Points into the caller's list, which outlives this call, so the record is not copied.
    const PlayerRecord* after = nullptr;
  };
  std::vector<Change> changes;
  const bool ok = InTransaction("cannot import players", [&] {
    for (const PlayerRecord& player : players) {
      Change change{.row = 0, .before = std::nullopt, .after = &player};
      bool failed = false;
      // Reads inside the transaction and so sees rows imported a moment ago. If a device is listed
      // twice, with totals 100 and then 200, the second change has 100 as its old value, and the
      // player is counted once.
      change.before = FindPlayerLocked(player.device_id, nullptr, &failed);
      if (failed) return false;
      Bound insert(statements_->import_player);
      insert.Text(1, player.device_id)
          .Text(2, player.device_type)
          .Int(3, player.total_games_opened)
          .Int(4, player.total_sec_played)
          .OptionalInt(5, player.total_points)
          .OptionalInt(6, player.feet_pulled)
          .OptionalInt(7, player.avg_pull)
          .Int(8, player.submissions)
          .Int(9, player.first_seen)
          .Int(10, player.last_seen);
      // The first step returns the row id and the second finishes the write, as in SubmitPlayer.
      if (insert.Step() != SQLITE_ROW) return false;
      change.row = sqlite3_column_int64(insert.get(), 0);
      if (insert.Step() != SQLITE_DONE) return false;
      changes.push_back(std::move(change));
    }
    return true;
  });
  // After a rollback the collected changes are dropped, so the count and the trees still match the
  // table.
  if (!ok) return false;
  // Applied in list order, because a later change for the same player erases the entry that an
  // earlier one inserted.
  for (const Change& change : changes) {
    if (!change.before) ++player_count_;
    if (options_.rank_source != RankSource::memory) continue;
    const PlayerRecord* before = change.before ? &*change.before : nullptr;
    // An import overwrites totals with NULL where the record has none, so the new value is taken
    // from the record itself, and an absent one removes the player from that ranking.
    ranks_->Replace(0, change.row, before ? before->total_points : std::nullopt,
                    change.after->total_points);
    ranks_->Replace(1, change.row, before ? before->feet_pulled : std::nullopt,
                    change.after->feet_pulled);
    ranks_->Replace(2, change.row, before ? before->avg_pull : std::nullopt,
                    change.after->avg_pull);
  }
  return true;
}

// Keeps the given ids, since completions refer to challenges by id. A row with the same id, or
// with the same creator, class, level and distance, is deleted and replaced, and the cascade
// removes its completions with it, so challenges have to be imported before completions.
StoreStatus SqliteStore::ImportChallenges(const std::vector<Challenge>& challenges) {
  std::lock_guard lock(mutex_);
  return InTransaction("cannot import challenges", [&] {
    for (const Challenge& challenge : challenges) {
      Bound insert(statements_->import_challenge);
      insert.Int(1, challenge.id)
          .Text(2, challenge.vehicle_class)
          .Text(3, challenge.comp_level)
          .Int(4, challenge.feet_pulled)
          .Text(5, challenge.created_by)
          .Int(6, challenge.created_at);
      if (insert.Step() != SQLITE_DONE) return false;
    }
    return true;
  });
}

// Each challenge must already be in the table: foreign keys are enforced, so one unknown id fails
// the step and rolls back the whole list. A pair of device and challenge that is already stored
// gets the new completion time.
StoreStatus SqliteStore::ImportCompletions(const std::vector<Completion>& completions) {
  std::lock_guard lock(mutex_);
  return InTransaction("cannot import completions", [&] {
    for (const Completion& completion : completions) {
      Bound insert(statements_->import_completion);
      insert.Text(1, completion.device_id)
          .Int(2, completion.challenge_id)
          .Int(3, completion.completed_at);
      if (insert.Step() != SQLITE_DONE) return false;
    }
    return true;
  });
}

}  // namespace fp::server
