// The shared shapes of Meshes (box, rounded box, cylinder, tube, cone, sphere,
// plane). The tyre and the rim are in tyre_mesh.cpp.
#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_building.h"

#include <algorithm>
#include <cmath>

namespace fp::Meshes {
namespace {

// One flat face with its own four corners, so edges stay sharp.
void FlatQuad(Mesh& mesh, Vector3 center, Vector3 u, Vector3 v, Vector3 normal, Vector2 uv_size) {
  // u and v are half edges, so the corners lie at center plus or minus each. They run round the
  // outline, so a, b, c, d is a proper quad.
  const uint32_t a = mesh.AddVertex(center - u - v, normal, {0, 0});
  const uint32_t b = mesh.AddVertex(center - u + v, normal, {0, uv_size.y});
  const uint32_t c = mesh.AddVertex(center + u + v, normal, uv_size);
  const uint32_t d = mesh.AddVertex(center + u - v, normal, {uv_size.x, 0});
  AddQuadFacing(mesh, a, b, c, d, normal);
}

std::shared_ptr<Mesh> BuildBox() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Box";
  const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {-1.0f, 1.0f}) {
      // Opposite sides share u and v, so their corners run in opposite senses when seen from
      // outside. The normal handed on to AddQuadFacing is what tells them apart.
      const Vector3 n = axes[axis] * side;
      const Vector3 u = axes[(axis + 1) % 3] * 0.5f;
      const Vector3 v = axes[(axis + 2) % 3] * 0.5f;
      FlatQuad(*mesh, n * 0.5f, u, v, n, {1, 1});
    }
  }
  mesh->RecalculateBounds();
  return mesh;
}

// A unit square in the xz plane, centred on the origin and facing +y.
std::shared_ptr<Mesh> BuildPlane() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Plane";
  FlatQuad(*mesh, {0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}, {0, 1, 0}, {1, 1});
  mesh->RecalculateBounds();
  return mesh;
}

// Positions across one face of a rounded box: the flat middle plus a quarter
// circle's worth of samples in each rounded band.
std::vector<float> RoundedFaceStops(float half, float radius, int segments) {
  // With half 0.5, radius 0.1 and 3 segments the stops are about -0.5, -0.487, -0.45, -0.4 and
  // then the same values mirrored: 2 * (segments + 1) in all.
  std::vector<float> stops;
  for (int k = 0; k <= segments; ++k) {
    const float a = static_cast<float>(k) / static_cast<float>(segments) * kPi * 0.5f;
    stops.push_back(-half + radius - radius * std::cos(a));
  }
  // Counts down so that the stops keep rising across the face, as the grid built from them
  // expects.
  for (int k = segments; k >= 0; --k) {
    const float a = static_cast<float>(k) / static_cast<float>(segments) * kPi * 0.5f;
    stops.push_back(half - radius + radius * std::cos(a));
  }
  return stops;
}

}  // namespace

// The sizes must be above zero, since the texture coordinates divide by them.
std::shared_ptr<Mesh> BuildRoundedBox(Vector3 size, float radius, int segments) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "RoundedBox";
  const Vector3 half = size * 0.5f;
  // Staying just under the smallest half size keeps inner positive, so the clamp below has a valid
  // range. A half size of 0.5 allows a radius up to 0.4995.
  radius = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}) * 0.999f);
  segments = std::max(segments, 1);
  const Vector3 inner = half - Vector3(radius);
  // Each face is a grid over the whole face; its points are pushed onto the
  // rounded surface (the box of `inner` swept by a sphere of `radius`).
  for (int axis = 0; axis < 3; ++axis) {
    const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
    const std::vector<float> us = RoundedFaceStops(half[ua], radius, segments);
    const std::vector<float> vs = RoundedFaceStops(half[va], radius, segments);
    for (float side : {-1.0f, 1.0f}) {
      // Each face has vertices of its own. Neighbouring faces start from the same points along
      // their common edge and so reach the same positions and normals there, which closes the
      // seam.
      const uint32_t base = static_cast<uint32_t>(mesh->vertices.size());
      for (size_t j = 0; j < vs.size(); ++j) {
        for (size_t i = 0; i < us.size(); ++i) {
          Vector3 p(0);
          p[axis] = side * half[axis];
          p[ua] = us[i];
          p[va] = vs[j];
          // The nearest point of the inner box. For a unit box with radius 0.1, the corner (0.5,
          // 0.5, 0.5) has its core at 0.4 on each axis and is pulled in to about 0.458, while the
          // middle of a face stays at 0.5.
          const Vector3 core = glm::clamp(p, -inner, inner);
          Vector3 n = p - core;
          const float len = glm::length(n);
          n = len > 1e-9f ? n / len : Vector3(0);
          // With a radius of 0 the point coincides with its core and gives no direction, so the
          // face's own normal is used.
          if (len <= 1e-9f) n[axis] = side;
          const Vector3 pos = core + n * radius;
          // Taken from the flat grid point, not the rounded one, so the coordinates run from 0 to
          // 1 across each face.
          const Vector2 uv(us[i] / size[ua] + 0.5f, vs[j] / size[va] + 0.5f);
          mesh->AddVertex(pos, n, uv);
        }
      }
      const uint32_t w = static_cast<uint32_t>(us.size());
      for (uint32_t j = 0; j + 1 < vs.size(); ++j)
        for (uint32_t i = 0; i + 1 < w; ++i)
          AddQuadByNormals(*mesh, base + j * w + i, base + (j + 1) * w + i,
                           base + (j + 1) * w + i + 1, base + j * w + i + 1);
    }
  }
  // With a radius of 0 the stops of a rounded band coincide, and the grid then holds quads without
  // area.
  RemoveDegenerateTriangles(*mesh);
  mesh->RecalculateBounds();
  return mesh;
}

std::shared_ptr<Mesh> BuildCylinder(int segments, bool caps) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Cylinder";
  // Fewer than three segments could not enclose any volume.
  segments = std::max(segments, 3);
  AddRing(*mesh, segments, 0.5f, -0.5f, 0.5f, 1.0f);
  if (caps) {
    AddDisc(*mesh, segments, 0.0f, 0.5f, 0.5f, +1.0f);
    AddDisc(*mesh, segments, 0.0f, 0.5f, -0.5f, -1.0f);
  }
  mesh->RecalculateBounds();
  return mesh;
}

std::shared_ptr<Mesh> BuildTube(int segments, float inner_radius) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Tube";
  segments = std::max(segments, 3);
  // The limits keep the hole open and leave a wall at least 0.01 thick inside the outer radius of
  // 0.5.
  inner_radius = std::clamp(inner_radius, 0.01f, 0.49f);
  AddRing(*mesh, segments, 0.5f, -0.5f, 0.5f, 1.0f);
  AddRing(*mesh, segments, inner_radius, -0.5f, 0.5f, -1.0f);  // inside faces the axis
  AddDisc(*mesh, segments, inner_radius, 0.5f, 0.5f, +1.0f);
  AddDisc(*mesh, segments, inner_radius, 0.5f, -0.5f, -1.0f);
  mesh->RecalculateBounds();
  return mesh;
}

std::shared_ptr<Mesh> BuildCone(int segments) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Cone";
  segments = std::max(segments, 3);
  // The side leans in by 0.5 over a height of 1; its normal leans up to match.
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const float am = (a0 + a1) * 0.5f;
    const auto normal = [](float a) {
      // Going up the side moves 0.5 inwards for 1 upwards, and (1, 0.5) in radius and height is
      // perpendicular to that: -0.5 + 0.5 = 0.
      return glm::normalize(Vector3(std::cos(a), 0.5f, std::sin(a)));
    };
    const float u0 = static_cast<float>(i) / static_cast<float>(segments);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
    const uint32_t b0 =
        mesh->AddVertex({0.5f * std::cos(a0), -0.5f, 0.5f * std::sin(a0)}, normal(a0), {u0, 0});
    const uint32_t b1 =
        mesh->AddVertex({0.5f * std::cos(a1), -0.5f, 0.5f * std::sin(a1)}, normal(a1), {u1, 0});
    // The tip is repeated for each segment, with the normal of the segment's middle angle, since a
    // single shared vertex could not hold a normal for all sides.
    const uint32_t tip = mesh->AddVertex({0, 0.5f, 0}, normal(am), {(u0 + u1) * 0.5f, 1});
    AddTriangleByNormals(*mesh, b0, b1, tip);
  }
  AddDisc(*mesh, segments, 0.0f, 0.5f, -0.5f, -1.0f);
  mesh->RecalculateBounds();
  return mesh;
}

std::shared_ptr<Mesh> BuildSphere(int segments, int rings) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Sphere";
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  for (int r = 0; r <= rings; ++r) {
    const float v = static_cast<float>(r) / static_cast<float>(rings);
    const float phi = v * kPi;  // from the bottom pole
    // The last column repeats the first one's place with u = 1. Without it the final strip would
    // run its texture backwards from near 1 to 0. With 32 segments and 16 rings this makes 33 * 17
    // = 561 vertices.
    for (int s = 0; s <= segments; ++s) {
      const float u = static_cast<float>(s) / static_cast<float>(segments);
      const float theta = u * 2 * kPi;
      Vector3 n(std::sin(phi) * std::cos(theta), -std::cos(phi), std::sin(phi) * std::sin(theta));
      if (r == 0 || r == rings)
        n = Vector3(0, r == 0 ? -1.0f : 1.0f, 0);  // poles exactly, not nearly
      mesh->AddVertex(n * 0.5f, n, {u, v});
    }
  }
  const uint32_t w = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s)
      AddQuadByNormals(*mesh, r * w + s, (r + 1) * w + s, (r + 1) * w + s + 1, r * w + s + 1);
  // Each pole row is a single point repeated, so the quads touching it have one edge of no length
  // and one of their two triangles is empty.
  RemoveDegenerateTriangles(*mesh);
  mesh->RecalculateBounds();
  return mesh;
}

// The mesh is built on the first call and the same one is returned afterwards; initialising a
// local static is thread-safe in C++. The getters below work the same way.
MeshRef Box() {
  static const MeshRef mesh = BuildBox();
  return mesh;
}

MeshRef RoundedBox() {
  // Three segments give 8 stops each way, so each face is a grid of 64 vertices before clean-up.
  static const MeshRef mesh = BuildRoundedBox({1, 1, 1}, 0.1f, 3);
  return mesh;
}

MeshRef Cylinder() {
  static const MeshRef mesh = BuildCylinder(32, true);
  return mesh;
}

MeshRef Tube() {
  static const MeshRef mesh = BuildTube(32, 0.4f);
  return mesh;
}

MeshRef Cone() {
  static const MeshRef mesh = BuildCone(32);
  return mesh;
}

MeshRef Sphere() {
  static const MeshRef mesh = BuildSphere(32, 16);
  return mesh;
}

MeshRef Plane() {
  static const MeshRef mesh = BuildPlane();
  return mesh;
}

}  // namespace fp::Meshes
