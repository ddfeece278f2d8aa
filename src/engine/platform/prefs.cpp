#include "engine/platform/prefs.h"

#include "engine/core/log.h"

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

// The store file, format version 1 (PRAGMA user_version = 1), holds one table:
//
//   CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL)
//
//   kind 1  value is a 32-bit signed INTEGER
//   kind 2  value is the bit pattern of a 32-bit IEEE float, as an INTEGER in [0, 2^32);
//           a REAL would lose NaNs (SQLite stores a bound NaN as NULL), the bits lose nothing
//   kind 3  value is UTF-8 TEXT
//
// Keys use the BINARY collation, so "Money" and "money" are two keys. A file with any other
// table layout or version counts as unusable and is moved aside; a later format bumps
// user_version so that this check tells the two apart.
//
// Crash safety comes from the default rollback journal: before a save changes a page of the
// file, the page's old content is written to "<file>-journal", and the save counts as done
// only when that journal is deleted. A process killed at any point in between leaves a hot
// journal, which the next open plays back, so the file holds the old values or the new ones,
// never a mix. We prefer it to WAL because at rest the store is one file, which makes moving
// it aside, backing it up or attaching it to a bug report a single rename or copy.
// synchronous=FULL because with this journal NORMAL can still lose or tear a save on a power
// cut; saves are infrequent, so the extra syncs cost nothing a player notices.

namespace fp {
namespace {

constexpr int kFormatVersion = 1;

constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL)";

using Value = std::variant<int32_t, float, std::string>;
constexpr int kKindInt = 1;
constexpr int kKindFloat = 2;
constexpr int kKindText = 3;

// close_v2 waits for outstanding statements, so the order in which these die does not matter.
struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

using ValueMap = std::map<std::string, Value, std::less<>>;

struct Store {
  Db db;
  Statement upsert;
  Statement erase;
  Statement erase_all;
};

struct PrefsState {
  std::filesystem::path file;
  Store store;  // no db when working in memory only
  ValueMap values;
  std::set<std::string, std::less<>> dirty;  // keys set or deleted since the last save
  // Nodes of keys a save wrote, kept for the next keys set: play time banked during a pull
  // then allocates nothing.
  std::vector<std::set<std::string, std::less<>>::node_type> spare_dirty;
  bool erase_all_pending = false;       // DeleteAll() since the last save
  std::vector<std::string> unreadable;  // rows skipped when the file was opened
  int batch_depth = 0;                  // PrefsBatch objects alive
  bool save_wanted = false;             // Save() asked for inside a batch
};

PrefsState& State() {
  static PrefsState state;
  return state;
}

// ---- opening ---------------------------------------------------------------------------

enum class Outcome { ok, unusable, failed };

struct Attempt {
  Outcome outcome = Outcome::ok;
  std::string reason;
  Store store;
  ValueMap values;
  std::vector<std::string> unreadable;
};

// Damage to the file's content, as opposed to trouble reaching it (permissions, locks, I/O).
bool MeansUnusable(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Attempt Fail(sqlite3* db, int rc) {
  Attempt attempt;
  attempt.outcome = MeansUnusable(rc) ? Outcome::unusable : Outcome::failed;
  attempt.reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return attempt;
}

Attempt Unusable(std::string reason) {
  Attempt attempt;
  attempt.outcome = Outcome::unusable;
  attempt.reason = std::move(reason);
  return attempt;
}

int PrepareStatement(sqlite3* db, const char* sql, Statement* out) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  out->reset(raw);
  return rc;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement, column));
}

// Runs a pragma or query whose first column of the first row is all we need.
int QueryFirst(sqlite3* db, const char* sql, std::string* text) {
  Statement statement;
  int rc = PrepareStatement(db, sql, &statement);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement.get());
  if (rc == SQLITE_ROW) {
    *text = ColumnText(statement.get(), 0);
    return SQLITE_OK;
  }
  text->clear();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Our table exactly: key TEXT as the primary key, then kind and value.
int HasOurTable(sqlite3* db, bool* ours) {
  Statement statement;
  int rc = PrepareStatement(db, "PRAGMA table_info(prefs)", &statement);
  if (rc != SQLITE_OK) return rc;
  struct Column {
    const char* name;
    const char* type;
    int pk;
  };
  constexpr Column kExpected[] = {{"key", "TEXT", 1}, {"kind", "INTEGER", 0}, {"value", "", 0}};
  int count = 0;
  *ours = true;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    if (count >= 3) {
      *ours = false;
    } else {
      const Column& expected = kExpected[count];
      *ours = *ours && ColumnText(statement.get(), 1) == expected.name &&
              ColumnText(statement.get(), 2) == expected.type &&
              sqlite3_column_int(statement.get(), 5) == expected.pk;
    }
    ++count;
  }
  if (rc != SQLITE_DONE) return rc;
  *ours = *ours && count == 3;
  return SQLITE_OK;
}

// A row that no version of this code writes is skipped rather than failing the whole store;
// its key (if it has one) is handed back so that the caller can name it.
bool ReadRow(sqlite3_stmt* statement, ValueMap* values, std::string* skipped_key) {
  *skipped_key = ColumnText(statement, 0);
  if (sqlite3_column_type(statement, 0) != SQLITE_TEXT) return false;
  std::string key = *skipped_key;
  int kind = sqlite3_column_int(statement, 1);
  int type = sqlite3_column_type(statement, 2);
  if (kind == kKindText && type == SQLITE_TEXT) {
    values->insert_or_assign(std::move(key), Value(ColumnText(statement, 2)));
    return true;
  }
  if (type != SQLITE_INTEGER) return false;
  int64_t number = sqlite3_column_int64(statement, 2);
  if (kind == kKindInt && number >= std::numeric_limits<int32_t>::min() &&
      number <= std::numeric_limits<int32_t>::max()) {
    values->insert_or_assign(std::move(key), Value(static_cast<int32_t>(number)));
    return true;
  }
  if (kind == kKindFloat && number >= 0 && number <= std::numeric_limits<uint32_t>::max()) {
    float real = std::bit_cast<float>(static_cast<uint32_t>(number));
    values->insert_or_assign(std::move(key), Value(real));
    return true;
  }
  return false;
}

int LoadValues(sqlite3* db, ValueMap* values, std::vector<std::string>* skipped) {
  Statement statement;
  int rc = PrepareStatement(db, "SELECT key, kind, value FROM prefs", &statement);
  if (rc != SQLITE_OK) return rc;
  skipped->clear();
  std::string key;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
    if (!ReadRow(statement.get(), values, &key)) skipped->push_back(std::move(key));
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// "a", "b" and 3 more: enough to find the rows without flooding the log.
std::string NameKeys(const std::vector<std::string>& keys) {
  constexpr size_t kNamed = 5;
  std::string text;
  for (size_t i = 0; i < keys.size() && i < kNamed; ++i)
    text += (i ? ", \"" : "\"") + keys[i] + "\"";
  if (keys.size() > kNamed) text += " and " + std::to_string(keys.size() - kNamed) + " more";
  return text;
}

// One transaction, so a kill cannot leave a table without its version or the reverse.
int CreateSchema(sqlite3* db) {
  std::string sql = "BEGIN;" + std::string(kCreateTable) +
                    ";PRAGMA user_version = " + std::to_string(kFormatVersion) + ";COMMIT;";
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Order: integrity first (it also plays back a hot journal left by a killed save), then the
// layout, then the journal settings, and only then do we write anything.
Attempt OpenStore(const std::filesystem::path& file, bool durable) {
  // Not a content problem, so nothing for the caller to move aside.
  std::error_code ec;
  std::filesystem::file_type type = std::filesystem::status(file, ec).type();
  if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular)
    return Attempt{Outcome::failed, "not a regular file", {}, {}, {}};

  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) return Fail(raw, rc);
  sqlite3_extended_result_codes(raw, 1);

  std::string text;
  rc = QueryFirst(raw, "PRAGMA quick_check", &text);
  if (rc != SQLITE_OK) return Fail(raw, rc);
  if (text != "ok") return Unusable("integrity check: " + text);

  rc = QueryFirst(raw, "PRAGMA user_version", &text);
  if (rc != SQLITE_OK) return Fail(raw, rc);
  int version = std::atoi(text.c_str());
  rc = QueryFirst(raw, "SELECT count(*) FROM sqlite_schema", &text);
  if (rc != SQLITE_OK) return Fail(raw, rc);
  bool empty = text == "0" && version == 0;
  if (!empty) {
    bool ours = false;
    rc = HasOurTable(raw, &ours);
    if (rc != SQLITE_OK) return Fail(raw, rc);
    if (!ours) return Unusable("a SQLite database without a prefs table of our layout");
    if (version != kFormatVersion)
      return Unusable("format version " + std::to_string(version) + ", expected " +
                      std::to_string(kFormatVersion));
  }

  // A throwaway store keeps its journal in memory and never syncs: nothing of it has to
  // survive a power cut, and each save would otherwise wait on several fdatasyncs.
  rc = QueryFirst(raw, durable ? "PRAGMA journal_mode = DELETE" : "PRAGMA journal_mode = MEMORY",
                  &text);
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(raw, durable ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF",
                      nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK && empty) rc = CreateSchema(raw);
  if (rc != SQLITE_OK) return Fail(raw, rc);

  Attempt attempt;
  rc = LoadValues(raw, &attempt.values, &attempt.unreadable);
  if (rc == SQLITE_OK)
    rc = PrepareStatement(raw, "REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)",
                          &attempt.store.upsert);
  if (rc == SQLITE_OK)
    rc = PrepareStatement(raw, "DELETE FROM prefs WHERE key = ?1", &attempt.store.erase);
  if (rc == SQLITE_OK) rc = PrepareStatement(raw, "DELETE FROM prefs", &attempt.store.erase_all);
  if (rc != SQLITE_OK) return Fail(raw, rc);
  if (!attempt.unreadable.empty())
    Log::Warning("prefs: skipped " + std::to_string(attempt.unreadable.size()) +
                 " unreadable entries in " + file.string() + ": " + NameKeys(attempt.unreadable));
  attempt.store.db = std::move(db);
  return attempt;
}

// ---- moving a bad file aside -----------------------------------------------------------

// The journal files SQLite may keep next to a database.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

bool Exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path result = path;
  result += std::string(suffix);
  return result;
}

std::filesystem::path AsideName(const std::filesystem::path& file, std::string_view why) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::filesystem::path base = WithSuffix(file, "." + std::string(why) + "-" + stamp);
  std::filesystem::path candidate = base;
  for (int n = 2; Exists(candidate) || Exists(WithSuffix(candidate, "-journal")); ++n)
    candidate = WithSuffix(base, "-" + std::to_string(n));
  return candidate;
}

// The journal goes along under the matching name: left behind, SQLite would play it back
// into the fresh store; moved with its database, the pair can still be opened together.
bool MoveAside(const std::filesystem::path& file, const std::filesystem::path& aside,
               std::string* error) {
  std::error_code ec;
  std::filesystem::rename(file, aside, ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  for (const char* companion : kCompanions) {
    std::filesystem::path from = WithSuffix(file, companion);
    if (!Exists(from)) continue;
    std::filesystem::rename(from, WithSuffix(aside, companion), ec);
    if (ec) Log::Warning("prefs: could not move " + from.string() + " aside: " + ec.message());
  }
  return true;
}

// ---- saving ----------------------------------------------------------------------------

bool Run(sqlite3_stmt* statement) {
  int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return rc == SQLITE_DONE;
}

void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

bool WriteEntry(const Store& store, const std::string& key, const Value* value) {
  if (!value) {
    BindText(store.erase.get(), 1, key);
    return Run(store.erase.get());
  }
  sqlite3_stmt* statement = store.upsert.get();
  BindText(statement, 1, key);
  if (const int32_t* number = std::get_if<int32_t>(value)) {
    sqlite3_bind_int(statement, 2, kKindInt);
    sqlite3_bind_int(statement, 3, *number);
  } else if (const float* real = std::get_if<float>(value)) {
    sqlite3_bind_int(statement, 2, kKindFloat);
    sqlite3_bind_int64(statement, 3, std::bit_cast<uint32_t>(*real));
  } else {
    sqlite3_bind_int(statement, 2, kKindText);
    BindText(statement, 3, std::get<std::string>(*value));
  }
  return Run(statement);
}

bool WriteChanges(const PrefsState& s) {
  sqlite3* db = s.store.db.get();
  // IMMEDIATE takes the write lock up front, so a file busy elsewhere fails here, not halfway.
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  if (s.erase_all_pending && !Run(s.store.erase_all.get())) return false;
  for (const std::string& key : s.dirty) {
    auto it = s.values.find(key);
    if (!WriteEntry(s.store, key, it == s.values.end() ? nullptr : &it->second)) return false;
  }
  return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// ---- values ----------------------------------------------------------------------------

template <typename T>
const T* Find(std::string_view key) {
  const ValueMap& values = State().values;
  auto it = values.find(key);
  return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

void Put(std::string_view key, Value value) {
  PrefsState& s = State();
  auto it = s.values.find(key);
  if (it == s.values.end())
    s.values.emplace(std::string(key), std::move(value));
  else
    it->second = std::move(value);
  // A set's emplace makes its node before it looks; a key already waiting costs nothing.
  if (s.dirty.find(key) != s.dirty.end()) return;
  for (auto spare = s.spare_dirty.begin(); spare != s.spare_dirty.end(); ++spare) {
    if (spare->value().capacity() < key.size()) continue;
    auto node = std::move(*spare);
    *spare = std::move(s.spare_dirty.back());
    s.spare_dirty.pop_back();
    node.value().assign(key);
    s.dirty.insert(std::move(node));
    return;
  }
  s.dirty.emplace(key);
}

// Empties the dirty set after a save, keeping a few of its nodes for reuse.
void ClearDirty(PrefsState& s) {
  constexpr size_t kSpareNodes = 32;
  while (!s.dirty.empty() && s.spare_dirty.size() < kSpareNodes)
    s.spare_dirty.push_back(s.dirty.extract(s.dirty.begin()));
  s.dirty.clear();
}

}  // namespace

bool Prefs::Open(const std::filesystem::path& file, bool durable) {
  Close();
  PrefsState& s = State();
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);

  Attempt attempt = OpenStore(file, durable);
  if (attempt.outcome == Outcome::unusable) {
    std::filesystem::path aside = AsideName(file, "corrupt");
    std::string error;
    if (MoveAside(file, aside, &error)) {
      Log::Warning("prefs: " + file.string() + " is not a usable store (" + attempt.reason +
                   "); kept it as " + aside.string() + " and started a fresh store");
      attempt = OpenStore(file, durable);
    } else {
      attempt.outcome = Outcome::failed;
      attempt.reason += "; moving it aside failed: " + error;
    }
  }
  if (attempt.outcome != Outcome::ok) {
    Log::Error("prefs: cannot open " + file.string() + " (" + attempt.reason +
               "); preferences live in memory only and will not be saved");
    return false;
  }
  s.file = file;
  s.store = std::move(attempt.store);
  s.values = std::move(attempt.values);
  s.unreadable = std::move(attempt.unreadable);
  return true;
}

void Prefs::Close() {
  PrefsState& s = State();
  const int batch_depth = s.batch_depth;
  s = PrefsState{};
  s.batch_depth = batch_depth;  // a batch alive across a reopen still ends with its save
}

bool Prefs::IsOpen() {
  return State().store.db != nullptr;
}

int Prefs::GetInt(std::string_view key, int default_value) {
  const int32_t* value = Find<int32_t>(key);
  return value ? *value : default_value;
}

float Prefs::GetFloat(std::string_view key, float default_value) {
  const float* value = Find<float>(key);
  return value ? *value : default_value;
}

std::string Prefs::GetString(std::string_view key, std::string_view default_value) {
  const std::string* value = Find<std::string>(key);
  return value ? *value : std::string(default_value);
}

void Prefs::SetInt(std::string_view key, int value) {
  Put(key, Value(int32_t{value}));
}

void Prefs::SetFloat(std::string_view key, float value) {
  Put(key, Value(value));
}

void Prefs::SetString(std::string_view key, std::string_view value) {
  Put(key, Value(std::string(value)));
}

bool Prefs::HasKey(std::string_view key) {
  return State().values.contains(key);
}

// Marked even when absent: a row the loader skipped as unreadable goes away with it.
void Prefs::DeleteKey(std::string_view key) {
  PrefsState& s = State();
  auto it = s.values.find(key);
  if (it != s.values.end()) s.values.erase(it);
  s.dirty.emplace(key);
}

void Prefs::DeleteAll() {
  PrefsState& s = State();
  s.values.clear();
  s.dirty.clear();
  s.erase_all_pending = true;
}

const std::vector<std::string>& Prefs::UnreadableKeys() {
  return State().unreadable;
}

std::filesystem::path Prefs::KeepCopyAside() {
  PrefsState& s = State();
  if (!s.store.db) return {};
  const std::filesystem::path copy = AsideName(s.file, "unreadable");
  std::error_code ec;
  std::filesystem::copy_file(s.file, copy, ec);
  if (ec) {
    Log::Error("prefs: could not keep a copy of " + s.file.string() + ": " + ec.message());
    return {};
  }
  return copy;
}

void Prefs::BeginBatch() {
  ++State().batch_depth;
}

bool Prefs::EndBatch() {
  PrefsState& s = State();
  if (s.batch_depth > 0) --s.batch_depth;
  if (s.batch_depth > 0 || !s.save_wanted) return true;
  s.save_wanted = false;
  return Save();
}

bool Prefs::Save() {
  PrefsState& s = State();
  if (s.batch_depth > 0) {
    s.save_wanted = true;
    return true;
  }
  if (!s.store.db) {
    Log::Warning("prefs: not saved, no store file is open");
    return false;
  }
  if (s.dirty.empty() && !s.erase_all_pending) return true;
  if (!WriteChanges(s)) {
    sqlite3* db = s.store.db.get();
    std::string error = sqlite3_errmsg(db);
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    Log::Error("prefs: saving " + s.file.string() + " failed (" + error +
               "); the changes are kept for the next save");
    return false;
  }
  ClearDirty(s);
  s.erase_all_pending = false;
  return true;
}

}  // namespace fp
