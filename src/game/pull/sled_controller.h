#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/common/classes.h"

#include <array>
#include <vector>

namespace fp {

class Controller;
class Rigidbody;

// What a class's sled holds back: load at the line, load added over the first
// 60 m (both in newtons), weights shown, and the big sled's size.
struct SledLoad {
  float start_mass;
  float mass_to_add;
  int number_weights;
  float big_sled_scale;
};
SledLoad SledLoadFor(Pull_Classes pulling_class);

// The load at `z` metres down the lane: a ramp over the first 60 m, level to
// 290 ft, then a quarter of mass_to_add more for every further 25 ft.
float SledMassAt(float z, float start_mass, float mass_to_add);

// The weight-transfer sled. Every physics step it pushes its load back on the
// vehicle's body; every frame it follows the vehicle, so its z is the distance
// pulled, and animates box, pan, wheels and dirt pile.
class SledController : public Component {
 public:
  Ref<Controller> controller;
  Ref<Rigidbody> vehicle;
  bool use_small_sled = false;
  Ref<GameObject> big_sled, small_sled;
  std::vector<Ref<GameObject>> rear_wheels, rear_wheels_jr;
  Ref<GameObject> front_wheel_left, front_wheel_right;
  Ref<GameObject> fwl_jr, fwr_jr;
  std::array<Ref<GameObject>, 5> weights, weights_jr;
  int number_weights = 5;
  Ref<GameObject> dirt_pile;
  Ref<GameObject> chain_hitch;
  float start_mass = 0;
  float mass_to_add = 10000;
  float mass = 0;  // current load, N
  Ref<GameObject> rotate_root;
  Ref<GameObject> box, box_jr;
  Ref<GameObject> pan;
  float box_start_location = 0;  // local z of the box at rest
  float bstl_jr = 0;             // local z of the small box at rest
  float pan_start_location = 0;  // local y of the pan at rest
  float end_timer = 0;
  Ref<GameObject> SledExhaustFraming;
  Ref<GameObject> SledExhaustJoint, SLE_Lookat;

  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  bool Finished() const;
  Vector3 Hitch() const;
  void FindVehicle();
  void AnimateLoaded(float z);
  void AnimateReturn(float frame_time);

  Vector3 velocity{0, 0, 0};
};

}  // namespace fp
