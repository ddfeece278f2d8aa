#pragma once

#include "engine/render/sky.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// The game's skies are data (data/skies.toml); the engine draws whatever it is given.

// The skies in `text`, or nothing; every problem is added to `problems` naming `file` and the
// key ("skies.toml: skies[2].zenith: expected ...").
std::optional<std::vector<SkyMaterial>> ParseSkyPresets(std::string_view text,
                                                        const std::string& file,
                                                        std::vector<std::string>& problems);

// Gives the engine the game's skies, read from the content folder the first time (problems are
// logged as errors and leave the engine's default sky). Later calls change nothing, so every
// scene that picks a sky calls it first.
void UseGameSkies();

}  // namespace fp
