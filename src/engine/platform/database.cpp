/*
 * Wraps a SQLite connection and its prepared statements in move-only owners that release their
 * handles on destruction. A query goes from Open to Prepare, then binding, stepping and reading
 * columns of the current row; Exec runs SQL that needs none of this. Failures to open, execute,
 * prepare or step leave their text in the Database's error string, which statements reach through
 * a back pointer. Calls on an empty statement do nothing and return zero, empty or false, except
 * that its columns count as null.
 */
#include "engine/platform/database.h"

#include <sqlite3.h>

#include <utility>

namespace fp {
namespace {

// The header stores handles as void* so that its users need no sqlite3.h; these two casts restore
// the types.
sqlite3* Connection(void* db) {
  return static_cast<sqlite3*>(db);
}
sqlite3_stmt* Stmt(void* statement) {
  return static_cast<sqlite3_stmt*>(statement);
}

}  // namespace

Database::Database() = default;
Database::~Database() {
  Close();
}
Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), error_(std::move(other.error_)) {}
Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    // The connection held so far is closed before the other's is taken over, otherwise it would
    // leak.
    Close();
    db_ = std::exchange(other.db_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool Database::Open(const std::filesystem::path& file) {
  Close();
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails. Its message belongs to that
    // connection, so it is copied before the close; with no connection at all the text comes from
    // the result code.
    error_ = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    sqlite3_close_v2(raw);
    return false;
  }
  sqlite3_extended_result_codes(raw, 1);
  // Another copy of the game writing at the same moment waits a little instead of failing.
  sqlite3_busy_timeout(raw, 500);
  db_ = raw;
  return true;
}

void Database::Close() {
  // The v2 close lets statements that are still alive be finalized later: SQLite keeps the
  // connection until the last of them is gone.
  if (db_) sqlite3_close_v2(Connection(db_));
  db_ = nullptr;
}

bool Database::IsOpen() const {
  return db_ != nullptr;
}

bool Database::Exec(std::string_view sql) {
  if (!db_) {
    error_ = "the database is not open";
    return false;
  }
  char* message = nullptr;
  // sqlite3_exec needs a terminated string, which a string_view does not promise.
  const std::string text(sql);
  if (sqlite3_exec(Connection(db_), text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    error_ = message ? message : sqlite3_errmsg(Connection(db_));
    // The message was allocated by SQLite and must go back through its own free, after the text
    // has been copied.
    sqlite3_free(message);
    return false;
  }
  return true;
}

Database::Statement Database::Prepare(std::string_view sql) {
  Statement statement;
  if (!db_) {
    error_ = "the database is not open";
    return statement;
  }
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(Connection(db_), sql.data(), static_cast<int>(sql.size()), &raw,
                         nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(Connection(db_));
    return statement;
  }
  // The statement keeps this address to report step errors, so the Database object must stay in
  // place for as long as the statement is stepped.
  statement.db_ = this;
  statement.handle_ = raw;
  return statement;
}

int64_t Database::LastInsertId() const {
  return db_ ? sqlite3_last_insert_rowid(Connection(db_)) : 0;
}

Database::Statement::Statement() = default;
Database::Statement::~Statement() {
  if (handle_) sqlite3_finalize(Stmt(handle_));
}
// Emptying the source's handle leaves one owner, so the statement is finalized once.
Database::Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), handle_(std::exchange(other.handle_, nullptr)), done_(other.done_) {}
Database::Statement& Database::Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (handle_) sqlite3_finalize(Stmt(handle_));
    db_ = other.db_;
    handle_ = std::exchange(other.handle_, nullptr);
    done_ = other.done_;
  }
  return *this;
}

Database::Statement& Database::Statement::Bind(int index, int64_t value) {
  if (handle_) sqlite3_bind_int64(Stmt(handle_), index, value);
  return *this;
}
Database::Statement& Database::Statement::Bind(int index, double value) {
  if (handle_) sqlite3_bind_double(Stmt(handle_), index, value);
  return *this;
}
// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may change
// or vanish before Step. BindBlob relies on the same.
Database::Statement& Database::Statement::Bind(int index, std::string_view text) {
  if (handle_)
    sqlite3_bind_text(Stmt(handle_), index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  return *this;
}
Database::Statement& Database::Statement::BindBlob(int index, std::span<const uint8_t> bytes) {
  if (handle_)
    sqlite3_bind_blob(Stmt(handle_), index, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
  return *this;
}

// Once the end is reached, done_ stops further calls; SQLite would otherwise restart the statement
// and run an INSERT a second time. An error also returns false but leaves done_ unset, which is
// how Done() and Run() tell the two apart.
bool Database::Statement::Step() {
  if (!handle_ || done_) return false;
  const int rc = sqlite3_step(Stmt(handle_));
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) {
    done_ = true;
  } else if (db_) {
    db_->error_ = sqlite3_errmsg(sqlite3_db_handle(Stmt(handle_)));
  }
  return false;
}

// Any rows produced are stepped over and dropped.
bool Database::Statement::Run() {
  while (Step()) {
  }
  return done_;
}

int64_t Database::Statement::Int(int column) const {
  return handle_ ? sqlite3_column_int64(Stmt(handle_), column) : 0;
}
double Database::Statement::Real(int column) const {
  return handle_ ? sqlite3_column_double(Stmt(handle_), column) : 0;
}
std::string Database::Statement::Text(int column) const {
  if (!handle_) return {};
  // The text is fetched before its length, because fetching may convert the value and the byte
  // count must describe the converted form. Using that count keeps embedded zero bytes.
  const unsigned char* text = sqlite3_column_text(Stmt(handle_), column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(Stmt(handle_), column)));
}
std::vector<uint8_t> Database::Statement::Blob(int column) const {
  if (!handle_) return {};
  const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(Stmt(handle_), column));
  const int size = sqlite3_column_bytes(Stmt(handle_), column);
  // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both come back
  // empty; IsNull tells them apart.
  if (!bytes || size <= 0) return {};
  return std::vector<uint8_t>(bytes, bytes + size);
}
bool Database::Statement::IsNull(int column) const {
  return !handle_ || sqlite3_column_type(Stmt(handle_), column) == SQLITE_NULL;
}

}  // namespace fp
