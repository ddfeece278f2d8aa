#pragma once

#include "engine/core/math.h"

#include <limits>

namespace fp {

// Blends and easing as the familiar game engine defines them. Angles are in degrees.

float Clamp01(float t);

// a + (b - a) * clamp(t, 0, 1).
float Lerp(float a, float b, float t);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);

// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float value);

// t wrapped into [0, length].
float Repeat(float t, float length);

// Shortest signed turn from current to target, in (-180, 180]; a half turn is +180.
float DeltaAngle(float current, float target);

// Blends the shortest way round and does not wrap the result: 350 -> 10 at t = 0.5 gives
// 360, and 10 -> 350 gives 0. Wrap it yourself if a [0, 360) angle is needed.
float LerpAngle(float a, float b, float t);

// Steps current towards target by at most max_delta and stops on it. A negative max_delta
// moves away.
float MoveTowards(float current, float target, float max_delta);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float max_delta);

// As MoveTowards the shortest way round. The result is unwrapped until target is reached,
// then it is target itself.
float MoveTowardsAngle(float current, float target, float max_delta);

// Critically damped spring towards target, settling in roughly smooth_time seconds.
// velocity carries the spring's state between calls and must persist per follower.
// The distance the spring acts on is clamped to max_speed * smooth_time. A step that
// reaches or passes the target (for Vector3: crosses the plane through the target across
// the direction of travel) ends exactly on it with velocity 0, so a follower never
// overshoots a target that stays put. A delta_time of 0 changes nothing.
float SmoothDamp(float current, float target, float& velocity, float smooth_time, float delta_time,
                 float max_speed = std::numeric_limits<float>::infinity());
Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                   float smooth_time, float delta_time,
                   float max_speed = std::numeric_limits<float>::infinity());

}  // namespace fp
