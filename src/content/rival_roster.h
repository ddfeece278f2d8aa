#pragma once

#include "game/pull/rivals.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// Reads a roster of rival drivers: [[rival]] tables with class, name, hometown and vehicle,
// all text. Nothing is returned for text that is not TOML; a rival without a class or a name
// is left out and said in `problems`, as is a known class with fewer than `min_per_class`.
std::optional<RivalRoster> ParseRivalRoster(std::string_view text,
                                            std::vector<std::string>& problems,
                                            int min_per_class = 5);

// The game's roster from rivals.toml in the data folder, read once; its problems go to the
// log. A missing or broken file leaves every class without rivals (the rows show no names).
std::shared_ptr<const RivalRoster> GameRivalRoster();

}  // namespace fp
