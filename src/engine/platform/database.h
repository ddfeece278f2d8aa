#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// A small SQLite file for the game's own tables (the recorded pulls). Main thread only.
// Values are bound by position (1-based), as SQLite numbers them.
class Database {
 public:
  class Statement;

  Database();
  ~Database();
  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;

  // Opens or creates the file; false with the reason in error().
  bool Open(const std::filesystem::path& file);
  void Close();
  bool IsOpen() const;
  // Runs one or more statements without results; false with the reason in error().
  bool Exec(std::string_view sql);
  // A statement ready for binding; an invalid one (see Statement::ok) with error() set.
  Statement Prepare(std::string_view sql);
  // The id of the last row inserted.
  int64_t LastInsertId() const;
  const std::string& error() const { return error_; }

  class Statement {
   public:
    Statement();
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;

    bool ok() const { return handle_ != nullptr; }
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, std::span<const uint8_t> bytes);
    // The next row: true while there is one. Done() tells a finished statement from a
    // failed one afterwards.
    bool Step();
    bool Done() const { return done_; }
    // Steps a statement without results to its end; false when it failed.
    bool Run();

    int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;
    std::vector<uint8_t> Blob(int column) const;
    bool IsNull(int column) const;

   private:
    friend class Database;
    Database* db_ = nullptr;
    void* handle_ = nullptr;  // the sqlite3_stmt
    bool done_ = false;
  };

 private:
  void* db_ = nullptr;  // the sqlite3 connection
  std::string error_;
};

}  // namespace fp
