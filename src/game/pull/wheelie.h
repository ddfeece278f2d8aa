#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

#include <map>
#include <string>
#include <string_view>

namespace fp {

class Drivetrain;
class GameObject;
class Wheel;

// Named float values of a material's shader ("_Lights", "_BumpPower"), kept on
// a model object for the renderer to read.
class MaterialValues : public Component {
 public:
  std::map<std::string, float, std::less<>> floats;

  void SetFloat(std::string_view name, float value);
  // 0 for a value never set.
  float GetFloat(std::string_view name) const;
};

// Animates a vehicle's frame on the track: lifts the front end while the driven
// tyres spin up and drops it again at random, presses the tyres flat with the
// lift, bounces truck frames with tyre speed and twists semi-truck frames.
// Angles in degrees, lengths in metres, tyre speeds in m/s.
class Wheelie : public Component {
 public:
  bool do_wheelie = false;
  bool do_truck_bounce = false;
  bool is_mini = false;  // a mini tractor: lifts earlier, moves faster
  bool is_semi = false;  // a semi truck: twists, and holds its lift at speed
  float truck_bounce_amt = 0;

  Ref<GameObject> frame;       // its own object when not set
  Ref<GameObject> wheel_rear;  // the frame turns about this part's position
  Ref<GameObject> fake_wheel_front1, fake_wheel_front2;  // models that follow the real ones
  Ref<GameObject> real_wheel_front1, real_wheel_front2;
  Ref<Wheel> whl, whl2;  // the two driven wheels
  Ref<Drivetrain> dt;    // the vehicle's own when not set

  float max_angle = 10;           // largest lift, degrees
  float max_twist_angle = 0.05f;  // degrees
  float bounce_lift = 0.05f;      // m a bouncing truck frame rides above its rest height
  float rotation_speed = 0;       // the current lift step, degrees
  float rotation_amount = 0;      // the current lift, degrees
  float frame_orig_y = 0;         // the frame's rest local height, m
  Quaternion rotate_right{1, 0, 0, 0}, rotate_left{1, 0, 0, 0};  // twist targets, world
  float timer = 0;                                               // s left of a random drop
  bool down = false;
  bool force_down = false;          // the front end stays down for good (a broken axle)
  bool test_crazy = false;          // shake the vehicle past 50 m, for testing
  float tire_deflation_amount = 0;  // m the tyres press flat at full effect
  Ref<MaterialValues> tire_mat;

  void Start() override;
  void Update() override;

  float random_bounce() const { return random_bounce_; }

 private:
  void Oscillate(float frame_time);
  void DeflateTires(float w1, float w2);
  void ShakeForTesting();
  void LiftAndDrop(float frame_time, float w1);
  void Tilt(float degrees);
  void RideHeight(float w1);
  void TruckBounce(float w1);
  void SemiTwist(float w1);
  float Lift() const;  // rotation_amount / max_angle

  float random_bounce_ = 0;  // 0..1
  bool bounce_up_ = false;
};

}  // namespace fp
