/*
 * Ties layer numbers 8 to 12 to the names of the game's layers.
 */
#include "content/game_layers.h"

#include "engine/core/layers.h"

namespace fp {

void DefineGameLayers() {
  Layers::Define(8, "VehicleLayer");
  Layers::Define(9, "Ground");
  Layers::Define(10, "Sled");
  Layers::Define(11, "Scenery");
  Layers::Define(12, "Wheels");
}

}  // namespace fp
