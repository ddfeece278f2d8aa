#pragma once

namespace fp {

// Names the game's physics layers: the vehicle's body and wheels, the ground,
// the sled and the scenery.
void DefineGameLayers();

}  // namespace fp
