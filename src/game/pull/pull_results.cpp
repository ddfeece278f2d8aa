#include "game/pull/controller.h"

#include "engine/core/game_object.h"
#include "game/common/units.h"

namespace fp {

// The distance is the sled's position at the moment the results are built.
void Controller::PullingResults() {
  ++results_produced;
  pull_distance = MetresToFeet(SledZ());
  SetShown(pulling_interface, false);
  SetShown(pull_results_menu, true);
}

}  // namespace fp
