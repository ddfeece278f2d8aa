#pragma once

#include <functional>
#include <string>

namespace fp {

// What differs between the game's executable and the developer's showcase, which is the
// same game with the fixture scenes registered as well.
struct GameMainOptions {
  std::string description = "Full Pull, a truck and tractor pulling game";
  std::function<void()> register_more;  // runs after RegisterContent()
};

// Parses the game's command line (see the README's table) and runs the app until it quits.
// Returns the process's exit status.
int RunGame(int argc, char** argv, const GameMainOptions& game = {});

}  // namespace fp
