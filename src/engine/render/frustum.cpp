#include "engine/render/frustum.h"

#include <cmath>

namespace fp {

Frustum Frustum::FromMatrix(const Matrix4& m) {
  // Rows of the matrix (glm stores columns): a point is inside when
  // -w <= x, y, z <= w, so each plane is row 3 plus or minus row 0, 1 or 2.
  const auto row = [&m](int r) { return Vector4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  const Vector4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  Frustum f;
  for (int i = 0; i < 6; ++i) {
    const Vector3 n(raw[i]);
    const float len = glm::length(n);
    const float inv = len > 1e-12f ? 1.0f / len : 0.0f;
    f.planes[static_cast<size_t>(i)] = {n * inv, raw[i].w * inv};
  }
  return f;
}

bool Frustum::Intersects(const Bounds& box) const {
  if (box.empty()) return false;
  const Vector3 c = box.center();
  const Vector3 e = box.extents();
  for (const FrustumPlane& p : planes) {
    // The box's reach towards the plane's inside, along its normal.
    const float r =
        e.x * std::abs(p.normal.x) + e.y * std::abs(p.normal.y) + e.z * std::abs(p.normal.z);
    if (p.Distance(c) < -r) return false;
  }
  return true;
}

bool Frustum::Intersects(Vector3 center, float radius) const {
  for (const FrustumPlane& p : planes)
    if (p.Distance(center) < -radius) return false;
  return true;
}

std::array<Vector3, 8> FrustumCorners(const Matrix4& view_projection) {
  const Matrix4 inv = glm::inverse(view_projection);
  std::array<Vector3, 8> out;
  int i = 0;
  for (float z : {-1.0f, 1.0f})
    for (float y : {-1.0f, 1.0f})
      for (float x : {-1.0f, 1.0f}) {
        const Vector4 p = inv * Vector4(x, y, z, 1);
        out[static_cast<size_t>(i++)] = Vector3(p) / p.w;
      }
  return out;
}

}  // namespace fp
