#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace fp {

class UISlider;

// Holds a vehicle's own tyre-pressure and ballast sliders; it has no behaviour.
class VehicleSetupMenu : public Component {
 public:
  Ref<UISlider> psi;
  Ref<UISlider> weight;
};

}  // namespace fp
