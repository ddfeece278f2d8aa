#include "game/pull/wheelie.h"

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "game/common/blend.h"
#include "game/common/units.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include <algorithm>
#include <cmath>

namespace fp {
namespace {

const Vector3 kWorldUp{0, 1, 0};
const Vector3 kWorldRight{1, 0, 0};
const Vector3 kWorldLeft{-1, 0, 0};  // a positive turn about it lifts the nose
const Vector3 kWorldForward{0, 0, 1};

constexpr float kFullTireSpeed = 15;  // m/s of tread speed for the full tyre effect
constexpr float kMiniFactor = 1.25f;  // mini tractors lift and drop faster
constexpr float kSemiHoldSpeed = 11;  // m/s of tread speed from which a semi holds its lift

}  // namespace

void MaterialValues::SetFloat(std::string_view name, float value) {
  auto it = floats.find(name);
  if (it == floats.end()) {
    floats.emplace(std::string(name), value);
  } else {
    it->second = value;
  }
}

float MaterialValues::GetFloat(std::string_view name) const {
  auto it = floats.find(name);
  return it == floats.end() ? 0.0f : it->second;
}

// The twist targets are the frame's rotations rolled either way about the
// world's forward axis; the frame ends where it began.
void Wheelie::Start() {
  if (!dt) dt = gameObject().GetComponentInParent<Drivetrain>();
  if (!frame) frame = &gameObject();
  Transform& t = frame->transform();
  frame_orig_y = t.localPosition().y;
  const Vector3 at = t.position();
  t.RotateAround(at, kWorldForward, max_twist_angle);
  rotate_right = t.rotation();
  t.RotateAround(at, kWorldForward, -2 * max_twist_angle);
  rotate_left = t.rotation();
  t.RotateAround(at, kWorldForward, max_twist_angle);
  if (is_semi) {
    t.RotateAround(at, kWorldForward, -0.1f);
    rotate_left = t.rotation();
    t.RotateAround(at, kWorldForward, 0.1f);
  }
}

float Wheelie::Lift() const {
  return max_angle > 0 ? rotation_amount / max_angle : 0.0f;
}

// Order of work each frame: bounce oscillator, tyre deflation, test shaking,
// lift and drop, truck bounce, semi twist.
void Wheelie::Update() {
  if (!frame) return;
  const float frame_time = Time::deltaTime;
  const float w1 = whl ? whl->wheelTireVelo : 0.0f;
  const float w2 = whl2 ? whl2->wheelTireVelo : 0.0f;
  Oscillate(frame_time);
  if (whl && whl2) DeflateTires(w1, w2);
  if (test_crazy) ShakeForTesting();
  if (do_wheelie) LiftAndDrop(frame_time, w1);
  if (do_truck_bounce && dt && dt->velo > 1) TruckBounce(w1);
  if (is_semi) SemiTwist(w1);
}

// random_bounce wanders between 0 and 1 and back, faster with speed and lift;
// without lift it stands still. A turn at either end shows from the next frame.
void Wheelie::Oscillate(float frame_time) {
  float goal;
  if (bounce_up_) {
    goal = 1;
    if (random_bounce_ >= 0.98f) bounce_up_ = false;
  } else {
    goal = 0;
    if (random_bounce_ <= 0.02f) bounce_up_ = true;
  }
  const float velo = dt ? dt->velo : 0.0f;
  const float most = frame_time * 3 * velo * 0.125f * Lift();
  random_bounce_ = MoveTowards(random_bounce_, goal, Random::Range(0.0f, most));
}

// Both tyres are pressed flat by the first wheel's share; the shader values
// follow the second.
void Wheelie::DeflateTires(float w1, float w2) {
  const float k1 = Clamp01(w1 / kFullTireSpeed * random_bounce_);
  const float k2 = Clamp01(w2 / kFullTireSpeed * random_bounce_);
  whl->wheel_offset_amount = tire_deflation_amount * k1;
  whl2->wheel_offset_amount = tire_deflation_amount * k1;
  if (tire_mat) {
    tire_mat->SetFloat("_Lights", 0.2f * k2);
    tire_mat->SetFloat("_BumpPower", 0.01f + 0.99f * k2);
  }
}

void Wheelie::ShakeForTesting() {
  const float z = transform().position().z;
  if (z <= 50 || !real_wheel_front1) return;
  Rigidbody* body = transform().root()->gameObject().GetComponent<Rigidbody>();
  if (!body) return;
  const float s = std::sin(z * 0.5f) * (dt ? dt->velo : 0.0f) * 0.125f;
  const Vector3 at = real_wheel_front1->transform().position();
  body->AddForceAtPosition(kWorldUp * (10000 * s), at);
  body->AddForceAtPosition(kWorldRight * (20000 * s), at);
}

void Wheelie::Tilt(float degrees) {
  const Vector3 pivot =
      wheel_rear ? wheel_rear->transform().position() : frame->transform().position();
  frame->transform().RotateAround(pivot, kWorldLeft, degrees);
}

void Wheelie::RideHeight(float w1) {
  Transform& t = frame->transform();
  const Vector3 p = t.localPosition();
  const float press = Clamp01(random_bounce_ * Lift() * w1 / kFullTireSpeed);
  t.SetLocalPosition({p.x, frame_orig_y + tire_deflation_amount * press, p.z});
}

void Wheelie::LiftAndDrop(float frame_time, float w1) {
  // A random drop now and then: 1 frame in 100 on average, held for 1 to 3 s.
  if (!down && Random::Range(0.0f, 1.0f) > 0.99f) {
    down = true;
    timer = is_mini ? Random::Range(1.0f, 2.0f) : Random::Range(1.0f, 3.0f);
  }
  timer -= frame_time;
  if (timer < 0) down = false;

  if (fake_wheel_front1 && real_wheel_front1)
    fake_wheel_front1->transform().SetRotation(real_wheel_front1->transform().rotation());
  if (fake_wheel_front2 && real_wheel_front2)
    fake_wheel_front2->transform().SetRotation(real_wheel_front2->transform().rotation());

  const float mini = is_mini ? kMiniFactor : 1.0f;
  const float velo = dt ? dt->velo : 0.0f;
  const bool dropping = down || force_down;
  const bool spinning = w1 >= (is_mini ? 5.0f : 6.0f);
  const bool rolling = std::abs(velo) * kKmhPerMetrePerSecond > 5;

  if (!dropping && rotation_amount <= max_angle && spinning && rolling && max_angle > 0) {
    rotation_speed = (1 - (rotation_amount + 0.1f) / max_angle) * 10 * frame_time * mini;
    const float before = rotation_amount;
    rotation_amount = std::clamp(rotation_amount + rotation_speed, 0.0f, max_angle);
    // The frame turns by what the lift really changed, so at the limit it stops there.
    if (rotation_amount != before) Tilt(rotation_amount - before);
  } else if (rotation_amount > 0 && max_angle > 0) {
    const float rate = dropping ? 60.0f : 20.0f;
    rotation_speed = frame_time * ((rotation_amount + 0.1f) / max_angle * rate) * mini;
    if (dropping) RideHeight(w1);
    if (is_semi && w1 >= kSemiHoldSpeed) rotation_speed = 0;
    // Never below the rest angle, so the frame comes back exactly where it started.
    rotation_speed = std::min(rotation_speed, rotation_amount);
    rotation_amount -= rotation_speed;
    Tilt(-rotation_speed);
  }
  if (!force_down) RideHeight(w1);
}

void Wheelie::TruckBounce(float w1) {
  Transform& t = frame->transform();
  const Vector3 p = t.localPosition();
  const float wave = std::sin(0.5f * std::clamp(w1, 0.0f, 10.0f) * Time::time) + 1;
  const float goal = frame_orig_y + truck_bounce_amt * wave / 50 + bounce_lift;
  t.SetLocalPosition({p.x, Lerp(p.y, goal, 0.25f), p.z});
}

void Wheelie::SemiTwist(float w1) {
  Transform& t = frame->transform();
  if (w1 < kSemiHoldSpeed) {
    const float factor = w1 < 0.5f ? 0.1f : w1 / 10 * 0.1f;
    t.SetRotation(glm::slerp(t.rotation(), rotate_right, Clamp01(factor)));
  } else {
    t.SetRotation(glm::slerp(t.rotation(), rotate_left, Clamp01(w1 / 10 * 0.01f)));
  }
}

}  // namespace fp
