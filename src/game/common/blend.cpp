#include "game/common/blend.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace fp {
namespace {

// Smooth times below this would make omega blow up.
constexpr float kMinSmoothTime = 0.0001f;

// Spring constants shared by both SmoothDamp overloads, after Game Programming Gems 4,
// "Critically Damped Ease-In/Ease-Out Smoothing".
struct Spring {
  float omega;       // 1/s
  float decay;       // approximates exp(-omega * delta_time)
  float max_change;  // furthest distance the spring acts on
};

Spring MakeSpring(float smooth_time, float delta_time, float max_speed) {
  smooth_time = std::max(kMinSmoothTime, smooth_time);
  const float omega = 2.0f / smooth_time;
  const float x = omega * delta_time;
  // A cubic in x is accurate to well under a percent over the frame lengths games see and
  // is much cheaper than exp. A negative or NaN max_speed holds the follower still.
  return {omega, 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x),
          std::max(0.0f, max_speed * smooth_time)};
}

}  // namespace

float Clamp01(float t) {
  return std::clamp(t, 0.0f, 1.0f);
}

float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
  return a + (b - a) * Clamp01(t);
}

float InverseLerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  return Clamp01((value - a) / (b - a));
}

float Repeat(float t, float length) {
  // The clamp catches the float rounding of a tiny negative t up to exactly length.
  return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float LerpAngle(float a, float b, float t) {
  return a + DeltaAngle(a, b) * Clamp01(t);
}

float MoveTowards(float current, float target, float max_delta) {
  if (std::abs(target - current) <= max_delta) return target;
  return current + std::copysign(max_delta, target - current);
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float max_delta) {
  const Vector3 to_target = target - current;
  const float distance = glm::length(to_target);
  if (distance <= max_delta || distance == 0.0f) return target;
  return current + to_target / distance * max_delta;
}

float MoveTowardsAngle(float current, float target, float max_delta) {
  const float delta = DeltaAngle(current, target);
  if (-max_delta < delta && delta < max_delta) return target;
  return MoveTowards(current, current + delta, max_delta);
}

float SmoothDamp(float current, float target, float& velocity, float smooth_time, float delta_time,
                 float max_speed) {
  const Spring spring = MakeSpring(smooth_time, delta_time, max_speed);
  // The spring pulls towards a stand-in target no further away than max_change.
  const float change = std::clamp(current - target, -spring.max_change, spring.max_change);
  const float pulled_target = current - change;

  const float temp = (velocity + spring.omega * change) * delta_time;
  velocity = (velocity - spring.omega * temp) * spring.decay;
  float output = pulled_target + (change + temp) * spring.decay;

  // Reaching or passing the real target stops on it rather than swinging back. Signs are
  // compared, not multiplied, because a product of two tiny distances underflows to zero.
  // A follower that starts on the target is left to move with its velocity.
  if (current != target && (current < target ? output >= target : output <= target)) {
    output = target;
    velocity = 0.0f;
  }
  return output;
}

Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                   float smooth_time, float delta_time, float max_speed) {
  const Spring spring = MakeSpring(smooth_time, delta_time, max_speed);
  Vector3 change = current - target;
  const float length = glm::length(change);
  if (length > spring.max_change) change *= spring.max_change / length;
  const Vector3 pulled_target = current - change;

  const Vector3 temp = (velocity + spring.omega * change) * delta_time;
  velocity = (velocity - spring.omega * temp) * spring.decay;
  Vector3 output = pulled_target + (change + temp) * spring.decay;

  // Passed the target when the step ends on the far side of the plane through the target
  // across the direction of travel.
  if (glm::dot(target - current, output - target) > 0.0f) {
    output = target;
    velocity = Vector3(0.0f);
  }
  return output;
}

}  // namespace fp
