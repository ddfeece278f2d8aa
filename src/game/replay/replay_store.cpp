/*
 * Keeps recordings as rows of an SQLite table, with a few plain columns for listing and ranking
 * beside the encoded recording. Current holds one shared store for the data folder and opens it on
 * demand. Save encodes, inserts and prunes in one transaction; the lists read the plain columns
 * alone, while Best and Latest pick rows and go through Load, which decodes them. A store that
 * failed to open has no database, and the calls then answer empty.
 */
#include "game/replay/replay_store.h"

#include "engine/core/log.h"
#include "engine/platform/database.h"
#include "engine/platform/paths.h"

#include <span>

namespace fp {
namespace {

// AUTOINCREMENT never hands out an id twice, so ordering by id is ordering by time of saving, and
// 0 is free to mean failure. The index leads with vehicle and level and then distance, which is
// how the best pull is looked up.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS replays ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " vehicle TEXT NOT NULL, vehicle_class TEXT NOT NULL, level TEXT NOT NULL,"
    " distance_ft REAL NOT NULL, recorded_at INTEGER NOT NULL, duration_s REAL NOT NULL,"
    " pulloff INTEGER NOT NULL, format_version INTEGER NOT NULL, recording BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS replays_by_pull ON replays (vehicle, level, distance_ft);";

// Query reads these columns by position, so their order must match it. The trailing space lets a
// WHERE or ORDER BY follow directly.
constexpr const char* kColumns =
    "SELECT id, vehicle, vehicle_class, level, distance_ft, recorded_at, duration_s, pulloff "
    "FROM replays ";

// Rows neither among the newest kKeepLast nor the best of their vehicle and level (the
// longest; of equal ones the first recorded).
constexpr const char* kPrune =
    "DELETE FROM replays WHERE id NOT IN (SELECT id FROM replays ORDER BY id DESC LIMIT 20)"
    " AND id NOT IN (SELECT (SELECT b.id FROM replays b WHERE b.vehicle = a.vehicle AND"
    " b.level = a.level ORDER BY b.distance_ft DESC, b.id ASC LIMIT 1)"
    " FROM replays a GROUP BY a.vehicle, a.level)";
// The limit is spelled out in the SQL text, so the constant and the statement have to change
// together. With rows 1 to 25, where row 3 is the best of its vehicle and level, rows 6 to 25 and
// row 3 stay.
static_assert(ReplayStore::kKeepLast == 20, "the prune statement keeps 20");

std::unique_ptr<ReplayStore>& CurrentSlot() {
  static std::unique_ptr<ReplayStore> store;
  return store;
}
std::filesystem::path& CurrentSlotDir() {
  static std::filesystem::path dir;
  return dir;
}

}  // namespace

// These are defaulted here and not in the header, where Database is only declared: unique_ptr
// needs the complete type to destroy it.
ReplayStore::ReplayStore() = default;
ReplayStore::~ReplayStore() = default;
ReplayStore::ReplayStore(ReplayStore&&) noexcept = default;
ReplayStore& ReplayStore::operator=(ReplayStore&&) noexcept = default;

// A recording is worth less than the career beside it: the write-ahead log without a sync
// on every commit keeps a save to a few milliseconds and can lose, at worst, the last pull
// in a power cut, never the file.
bool ReplayStore::CreateSchema() {
  return db_->Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL") && db_->Exec(kSchema);
}

bool ReplayStore::Open(const std::filesystem::path& file) {
  file_ = file;
  db_ = std::make_unique<Database>();
  if (db_->Open(file) && CreateSchema()) return true;
  // The reason is copied while the failed attempt is still the latest one. The file is then closed
  // before the rename, which some platforms refuse for a file held open.
  const std::string reason = db_->error();
  db_->Close();
  std::filesystem::path aside = file;
  aside += ".corrupt";
  std::error_code ec;
  std::filesystem::rename(file, aside, ec);
  Log::Error("replays: " + file.string() + " is not a usable store (" + reason + "); " +
             (ec ? "it could not be moved aside" : "moved aside to " + aside.string()));
  // A second attempt is made only if the old file is out of the way; otherwise it is left where it
  // is and the store stays closed.
  if (!ec && db_->Open(file) && CreateSchema()) return true;
  Log::Error("replays: no store, pulls are not recorded: " + db_->error());
  db_.reset();
  return false;
}

bool ReplayStore::IsOpen() const {
  return db_ && db_->IsOpen();
}

ReplayStore* ReplayStore::Current() {
  const std::filesystem::path& dir = CurrentDataDir();
  if (dir.empty()) return nullptr;
  std::unique_ptr<ReplayStore>& store = CurrentSlot();
  if (!store || CurrentSlotDir() != dir) {
    store = std::make_unique<ReplayStore>();
    // The folder is remembered before the open is tried, so a failed open is not repeated on each
    // call: the closed store stays in the slot and nullptr is returned until the folder changes or
    // ResetCurrent is called. A change of folder destroys the old store, so callers should not
    // hold on to the pointer.
    CurrentSlotDir() = dir;
    store->Open(DataPaths{dir}.replays());
  }
  return store->IsOpen() ? store.get() : nullptr;
}

void ReplayStore::ResetCurrent() {
  CurrentSlot().reset();
  CurrentSlotDir().clear();
}

int64_t ReplayStore::Save(const Replay& replay, std::string* error) {
  auto fail = [&](const std::string& why) -> int64_t {
    if (IsOpen()) db_->Exec("ROLLBACK");
    if (error) *error = why;
    return 0;
  };
  if (!IsOpen()) return fail("the replay store is not open");
  const std::vector<uint8_t> bytes = EncodeReplay(replay);
  // The recording is encoded before this, so the write lock is not held meanwhile. IMMEDIATE takes
  // that lock at once, so a competing writer shows up here and not halfway through.
  if (!db_->Exec("BEGIN IMMEDIATE")) return fail(db_->error());
  Database::Statement insert = db_->Prepare(
      "INSERT INTO replays (vehicle, vehicle_class, level, distance_ft, recorded_at, "
      "duration_s, pulloff, format_version, recording) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  insert.Bind(1, replay.vehicle)
      .Bind(2, replay.vehicle_class)
      .Bind(3, replay.level)
      .Bind(4, static_cast<double>(replay.distance_ft))
      .Bind(5, replay.recorded_at)
      .Bind(6, static_cast<double>(replay.duration()))
      .Bind(7, int64_t{replay.pulloff})
      .Bind(8, int64_t{kReplayFormatVersion})
      .BindBlob(9, bytes);
  if (!insert.ok() || !insert.Run()) return fail(db_->error());
  const int64_t id = db_->LastInsertId();
  // The new row has the highest id and is therefore among the newest, so the prune cannot remove
  // it. A failure in either statement rolls back the insert too.
  if (!db_->Exec(kPrune) || !db_->Exec("COMMIT")) return fail(db_->error());
  return id;
}

std::vector<ReplaySummary> ReplayStore::Query(const char* sql) const {
  std::vector<ReplaySummary> rows;
  if (!IsOpen()) return rows;
  // The tail is joined on as text, so it must be fixed SQL as in the two callers below; values
  // belong in bound parameters.
  Database::Statement statement = db_->Prepare(std::string(kColumns) + sql);
  while (statement.Step()) {
    ReplaySummary row;
    row.id = statement.Int(0);
    row.vehicle = statement.Text(1);
    row.vehicle_class = statement.Text(2);
    row.level = statement.Text(3);
    row.distance_ft = static_cast<float>(statement.Real(4));
    row.recorded_at = statement.Int(5);
    row.duration_s = static_cast<float>(statement.Real(6));
    row.pulloff = statement.Int(7) != 0;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ReplaySummary> ReplayStore::List() const {
  return Query("ORDER BY id DESC");
}

std::vector<ReplaySummary> ReplayStore::BestPulls() const {
  // For each vehicle and level the inner query picks one id by the same rule as the prune, so
  // these rows outlive it. Pulls of 300 ft (id 4), 310 ft (id 7) and 310 ft (id 9) give id 7.
  return Query(
      "WHERE id IN (SELECT (SELECT b.id FROM replays b WHERE b.vehicle = a.vehicle AND "
      "b.level = a.level ORDER BY b.distance_ft DESC, b.id ASC LIMIT 1) FROM replays a "
      "GROUP BY a.vehicle, a.level) ORDER BY vehicle, level");
}

std::optional<Replay> ReplayStore::Load(int64_t id) const {
  if (!IsOpen()) return std::nullopt;
  Database::Statement statement =
      db_->Prepare("SELECT recording, vehicle, level FROM replays WHERE id = ?");
  statement.Bind(1, id);
  if (!statement.Step()) return std::nullopt;
  const std::vector<uint8_t> bytes = statement.Blob(0);
  Replay replay;
  std::string error;
  // The statement still stands on its row here, which lets the message name the vehicle and level
  // even though the recording cannot be decoded.
  if (!DecodeReplay(bytes, replay, error)) {
    Log::Warning("replays: row " + std::to_string(id) + " (" + statement.Text(1) + " at " +
                 statement.Text(2) + ") is unreadable and skipped: " + error);
    return std::nullopt;
  }
  return replay;
}

std::optional<Replay> ReplayStore::Best(const std::string& vehicle,
                                        const std::string& level) const {
  if (!IsOpen()) return std::nullopt;
  // The ids are gathered first and the statement ends with its block, before Load prepares one of
  // its own. They run from longest to shortest, so an unreadable best falls back to the next.
  std::vector<int64_t> ids;
  {
    Database::Statement statement = db_->Prepare(
        "SELECT id FROM replays WHERE vehicle = ? AND level = ? ORDER BY distance_ft DESC, id");
    statement.Bind(1, vehicle).Bind(2, level);
    while (statement.Step()) ids.push_back(statement.Int(0));
  }
  for (int64_t id : ids)
    if (std::optional<Replay> replay = Load(id)) return replay;
  return std::nullopt;
}

std::optional<Replay> ReplayStore::Latest() const {
  // Decodes one recording at a time from the newest back, and stops at the first that can be read.
  for (const ReplaySummary& row : List())
    if (std::optional<Replay> replay = Load(row.id)) return replay;
  return std::nullopt;
}

}  // namespace fp
