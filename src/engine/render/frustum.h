#pragma once

#include "engine/core/math.h"
#include "engine/render/mesh.h"

#include <array>

namespace fp {

// A plane n.p + d = 0 with n pointing to the inside.
struct FrustumPlane {
  Vector3 normal{0, 1, 0};
  float d = 0;
  float Distance(Vector3 p) const { return glm::dot(normal, p) + d; }
};

// The six planes of a view volume (left, right, bottom, top, near, far).
struct Frustum {
  std::array<FrustumPlane, 6> planes;

  // From a projection times view matrix with OpenGL's clip range (-w..w).
  static Frustum FromMatrix(const Matrix4& view_projection);
  // False only when the box lies wholly outside one plane. Boxes near a
  // corner may pass though outside: culling is conservative, never drops what shows.
  bool Intersects(const Bounds& box) const;
  bool Intersects(Vector3 center, float radius) const;
};

// The eight corners of the volume a view-projection matrix sees (near four first).
std::array<Vector3, 8> FrustumCorners(const Matrix4& view_projection);

}  // namespace fp
