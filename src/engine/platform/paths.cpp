/*
 * Works out where the game writes its data and where it finds its content, with environment
 * variables ahead of built-in locations. The current data folder is separate: it stays empty until
 * set and is never derived from the default here.
 */
#include "engine/platform/paths.h"

#include <cstdlib>
#include <system_error>
#include <utility>

namespace fp {
namespace {

std::filesystem::path FromEnv(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset.
  return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path& CurrentDataDirSlot() {
  static std::filesystem::path dir;
  return dir;
}

}  // namespace

const std::filesystem::path& CurrentDataDir() {
  return CurrentDataDirSlot();
}

void SetCurrentDataDir(std::filesystem::path dir) {
  CurrentDataDirSlot() = std::move(dir);
}

std::filesystem::path DefaultDataDir() {
  if (auto dir = FromEnv("FULLPULL_DATA_DIR"); !dir.empty()) return dir;
  if (auto xdg = FromEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg / "fullpull";
  if (auto home = FromEnv("HOME"); !home.empty()) return home / ".local" / "share" / "fullpull";
  return std::filesystem::current_path() / "fullpull-data";
}

std::vector<std::filesystem::path> ContentDirCandidates(const std::filesystem::path& exe) {
  const std::filesystem::path bin = exe.parent_path();
  // For /opt/game/bin/fullpull these are /opt/game/bin/data and /opt/game/share/fullpull.
  return {bin / "data", bin.parent_path() / "share" / "fullpull"};
}

std::filesystem::path ContentDir() {
  // Read on each call, ahead of the cached lookup, so a change to the variable still takes effect.
  if (auto dir = FromEnv("FULLPULL_CONTENT_DIR"); !dir.empty()) return dir;
  // Looked up once: the executable does not move while it runs.
  static const std::filesystem::path found = [] {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable link, the executable is assumed to be in the working folder.
    if (ec) exe = std::filesystem::current_path(ec) / "fullpull";
    const auto candidates = ContentDirCandidates(exe);
    for (const auto& dir : candidates)
      if (std::filesystem::is_regular_file(dir / "settings.toml", ec)) return dir;
    return candidates.front();
  }();
  return found;
}

}  // namespace fp
