#pragma once

#include <filesystem>
#include <vector>

namespace fp {

// Where the game keeps what it writes: preferences, the log and screenshots.
// FULLPULL_DATA_DIR wins, then $XDG_DATA_HOME/fullpull, then ~/.local/share/fullpull.
std::filesystem::path DefaultDataDir();

// Where the game's own data files live (settings.toml, vehicle descriptions), found at run
// time so that the game can be installed and moved: $FULLPULL_CONTENT_DIR, else a `data`
// folder beside the executable (the build folder links one to the source tree's), else the
// installed `../share/fullpull` beside the executable's `bin`. A folder counts when it holds
// settings.toml. When none does, the folder beside the executable is returned, and the
// settings loader names the missing file.
std::filesystem::path ContentDir();

// The folders ContentDir() tries after the environment, in order, for the executable at
// `exe`; apart for tests.
std::vector<std::filesystem::path> ContentDirCandidates(const std::filesystem::path& exe);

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
