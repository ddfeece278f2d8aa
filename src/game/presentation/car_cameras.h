#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace fp {

// A camera rig of the track: it follows its target, and the arena camera
// turns slowly round the lane.
class CarCameras : public Component {
 public:
  float yawAngle = 0;           // degrees
  Ref<GameObject> target;       // what camera view 0 looks at
  Vector3 externalSize{0, 0, 0};  // m; room kept round a long vehicle (a truck with a trailer)
  bool driverView = false;      // looking out from the driver's seat
};

}  // namespace fp
