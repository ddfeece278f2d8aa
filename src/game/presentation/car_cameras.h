#pragma once

#include "engine/core/component.h"

namespace fp {

// A camera rig of the track: the arena camera turns slowly round the lane.
class CarCameras : public Component {
 public:
  float yawAngle = 0;  // degrees
};

}  // namespace fp
