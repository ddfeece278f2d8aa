#include "engine/platform/paths.h"

#include <cstdlib>
#include <utility>

namespace fp {
namespace {

std::filesystem::path FromEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path& CurrentDataDirSlot() {
  static std::filesystem::path dir;
  return dir;
}

}  // namespace

const std::filesystem::path& CurrentDataDir() { return CurrentDataDirSlot(); }

void SetCurrentDataDir(std::filesystem::path dir) { CurrentDataDirSlot() = std::move(dir); }

std::filesystem::path DefaultDataDir() {
  if (auto dir = FromEnv("FULLPULL_DATA_DIR"); !dir.empty()) return dir;
  if (auto xdg = FromEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg / "fullpull";
  if (auto home = FromEnv("HOME"); !home.empty()) return home / ".local" / "share" / "fullpull";
  return std::filesystem::current_path() / "fullpull-data";
}

std::filesystem::path ContentDir() {
  if (auto dir = FromEnv("FULLPULL_CONTENT_DIR"); !dir.empty()) return dir;
  return FULLPULL_CONTENT_DIR;
}

}  // namespace fp
