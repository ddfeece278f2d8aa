#pragma once

// Vector and rotation types of the engine. The world's axes and the sense of
// positive rotations are written down in transform.h.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <numbers>

namespace fp {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

// The one pi of the code, in the engine's float precision.
inline constexpr float kPi = std::numbers::pi_v<float>;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};

}  // namespace fp
