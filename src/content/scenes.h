#pragma once

namespace fp {

// Registers every scene and resource template of the game with the engine.
// Safe to call more than once.
void RegisterContent();

}  // namespace fp
