#pragma once

#include "game/replay/replay.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fp {

class Database;

// What the list of recorded pulls shows of one row, without reading the recording.
struct ReplaySummary {
  int64_t id = 0;
  std::string vehicle, vehicle_class, level;
  float distance_ft = 0;
  int64_t recorded_at = 0;  // s since 1970, UTC
  float duration_s = 0;
  bool pulloff = false;
};

// The recorded pulls in `replays.db` beside the preferences: the last kKeepLast pulls and the
// best pull of every vehicle at every level, each row a compressed recording. A row that does
// not read back is skipped with a log line naming it. The career save lives in another file,
// so nothing that fails here can touch it.
class ReplayStore {
 public:
  static constexpr int kKeepLast = 20;

  ReplayStore();
  ~ReplayStore();
  ReplayStore(ReplayStore&&) noexcept;
  ReplayStore& operator=(ReplayStore&&) noexcept;

  // Opens or creates the file. A file that is not a usable store is moved aside
  // ("<file>.corrupt") with a log line and a fresh one takes its place. False when no store
  // could be opened; every call then does nothing and answers empty.
  bool Open(const std::filesystem::path& file);
  bool IsOpen() const;
  // The store of the running app's data folder, opened on first use; nullptr without one.
  static ReplayStore* Current();
  // Forgets the current store (the data folder changed, or a test ends).
  static void ResetCurrent();

  // Keeps the pull and drops what the rules no longer keep, in one transaction. The new
  // row's id, or 0 with the reason in `error` (the store is then as it was).
  int64_t Save(const Replay& replay, std::string* error = nullptr);

  std::vector<ReplaySummary> List() const;       // newest first
  std::vector<ReplaySummary> BestPulls() const;  // one per vehicle and level, by vehicle, level
  std::optional<Replay> Load(int64_t id) const;
  // The longest readable pull of the vehicle at the level.
  std::optional<Replay> Best(const std::string& vehicle, const std::string& level) const;
  std::optional<Replay> Latest() const;
  const std::filesystem::path& file() const { return file_; }

 private:
  bool CreateSchema();
  std::vector<ReplaySummary> Query(const char* sql) const;

  std::unique_ptr<Database> db_;
  std::filesystem::path file_;
};

}  // namespace fp
