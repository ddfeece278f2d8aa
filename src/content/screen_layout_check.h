#pragma once

#include <string>
#include <vector>

namespace fp {

// Reads every screen layout in the game's data (ui/*.toml) and returns one line per file that
// cannot be used, naming the file, line, widget and key. Run at start, so a broken layout stops
// the game before its screen is needed instead of leaving a half-built screen mid-career.
std::vector<std::string> ScreenLayoutProblems();

}  // namespace fp
