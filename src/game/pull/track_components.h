#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

#include <vector>

namespace fp {

// A weight box that slides 6 m forward over the sled's first 60 m.
class SledBox : public Component {
 public:
  Ref<GameObject> sled;
  void Update() override;
};

// Links a display sled to a vehicle; it has no behaviour of its own.
class DualFakeSled : public Component {
 public:
  Ref<GameObject> sled;
  Ref<GameObject> vehicle;
};

// A tractor that drives to and fro between two marked points of the grounds.
class TrackTractor : public Component {
 public:
  std::vector<Ref<GameObject>> rear_wheels, front_wheels;
  Ref<GameObject> start, stop;
  Ref<GameObject> target;
  float speed = 1;
  float rear_wheel_speed = 1;
  float front_wheel_speed = 1;
  Ref<GameObject> PS;

  void Start() override;
  void Update() override;

 private:
  Vector3 previous_position{0, 0, 0};
};

}  // namespace fp
