#pragma once

#include <filesystem>

namespace fp {

// Where the game keeps what it writes: preferences, the log and screenshots.
// FULLPULL_DATA_DIR wins, then $XDG_DATA_HOME/fullpull, then ~/.local/share/fullpull.
std::filesystem::path DefaultDataDir();

// Where the game's own data files live (settings.toml, vehicle descriptions):
// FULLPULL_CONTENT_DIR, else the data/ folder of the source tree it was built from.
std::filesystem::path ContentDir();

struct DataPaths {
  std::filesystem::path root;
  std::filesystem::path prefs() const { return root / "prefs.db"; }
  std::filesystem::path log() const { return root / "fullpull.log"; }
  std::filesystem::path previousLog() const { return root / "fullpull.previous.log"; }
  std::filesystem::path screenshots() const { return root / "screenshots"; }
  std::filesystem::path replays() const { return root / "replays.db"; }
};

// The data folder of the running app, set by App::Init; empty before (and in tests that
// start no app), which keeps whatever would be written there in memory or nowhere.
const std::filesystem::path& CurrentDataDir();
void SetCurrentDataDir(std::filesystem::path dir);

}  // namespace fp
