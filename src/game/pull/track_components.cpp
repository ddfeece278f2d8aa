/*
 * Slides a weight box along a sled and drives a tractor back and forth between two markers. The
 * box's place is worked out afresh from the sled's z each frame. The tractor carries its state
 * over: Start picks a position and a first target, and Update steers towards that target and swaps
 * it on arrival.
 */
#include "game/pull/track_components.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace fp {

void SledBox::Update() {
  if (!sled) return;
  const float z = sled->transform().position().z;
  // At z = 30 m the box sits at 3 m; the clamp holds it at 0 behind the line and at 6 beyond 60 m.
  transform().SetLocalPosition({0, 0, std::clamp(z / 60 * 6, 0.0f, 6.0f)});
}

void TrackTractor::Start() {
  if (!start || !stop) return;
  const Vector3 a = start->transform().position();
  const Vector3 b = stop->transform().position();
  Vector3 p = a;
  p.z += Random::Range(0.0f, 1.0f) * glm::distance(a, b);
  transform().SetPosition(p);
  target = glm::distance(p, a) < glm::distance(p, b) ? stop : start;
  previous_position = p;
}

void TrackTractor::Update() {
  if (!target || !start || !stop) return;
  const float frame_time = Time::deltaTime;
  Transform& t = transform();
  const Vector3 to_target = target->transform().position() - t.position();
  float angle = 0;
  if (glm::length(to_target) > 1e-6f) {
    const float c = glm::dot(glm::normalize(t.forward()), glm::normalize(to_target));
    // Rounding can leave the cosine just outside -1 to 1, where acos gives NaN.
    angle = glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
  }
  // It slows down while it faces away from where it is going.
  const float f = std::clamp(1 - angle / 180, 0.1f, 99.0f);
  // At 90 degrees off course f is 0.5; its floor of 0.1 keeps the tractor creeping while it turns
  // round.
  t.SetPosition(t.localPosition() + t.forward() * speed * frame_time * f);

  const float moved = glm::distance(t.position(), previous_position);
  for (auto& wheel : rear_wheels)
    if (wheel) wheel->transform().Rotate(Vector3(1, 0, 0), moved * rear_wheel_speed * frame_time);
  for (auto& wheel : front_wheels)
    if (wheel) wheel->transform().Rotate(Vector3(1, 0, 0), moved * front_wheel_speed * frame_time);

  if (glm::length(to_target) > 1e-6f)
    t.SetRotation(glm::slerp(t.rotation(), LookRotation(to_target), speed * 0.3f * frame_time));
  if (glm::distance(t.position(), target->transform().position()) < 0.05f)
    target = target == stop ? start : stop;
  previous_position = t.position();
}

}  // namespace fp
