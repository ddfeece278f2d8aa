/*
 * Appends quads, triangles, rings and discs to a Mesh, choosing the corner order from a normal so
 * that callers may list corners either way round. AddRing and AddDisc append their vertices first,
 * then index them from the old vertex count and pass each piece to the ByNormals functions. Those
 * sum the vertex normals and test the geometry against the sum. RemoveDegenerateTriangles is a
 * last pass over the finished index list.
 */
#include "engine/render/mesh_building.h"

#include <algorithm>
#include <cmath>

namespace fp::Meshes {
namespace {

constexpr float kTwoPi = 6.28318530717959f;

bool Faces(const Mesh& mesh, uint32_t a, uint32_t b, uint32_t c, Vector3 normal) {
  const Vector3 pa = mesh.vertices[a].position;
  return glm::dot(glm::cross(mesh.vertices[b].position - pa, mesh.vertices[c].position - pa),
                  normal) >= 0;
}

}  // namespace

void AddQuadFacing(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d, Vector3 normal) {
  // Judge on the quad's diagonal so that a sliver first triangle cannot mislead.
  const Vector3 pa = mesh.vertices[a].position;
  const Vector3 n = glm::cross(mesh.vertices[c].position - pa,
                               mesh.vertices[d].position - mesh.vertices[b].position);
  // Cross(ac, bd) points along the face normal for a clockwise a-b-c-d.
  if (glm::dot(n, normal) >= 0)
    mesh.AddQuad(a, b, c, d);
  else
    mesh.AddQuad(a, d, c, b);
}

void AddQuadByNormals(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  // The sum stays unnormalised because only the sign of the dot product counts. If the normals
  // cancel out, the given order is kept.
  const Vector3 n = mesh.vertices[a].normal + mesh.vertices[b].normal + mesh.vertices[c].normal +
                    mesh.vertices[d].normal;
  AddQuadFacing(mesh, a, b, c, d, n);
}

void AddTriangleByNormals(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c) {
  const Vector3 n = mesh.vertices[a].normal + mesh.vertices[b].normal + mesh.vertices[c].normal;
  if (Faces(mesh, a, b, c, n))
    mesh.AddTriangle(a, b, c);
  else
    mesh.AddTriangle(a, c, b);
}

void AddRing(Mesh& mesh, int segments, float radius, float y0, float y1, float outward) {
  const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
  // One column more than there are segments: the last lies on the first but has u = 1, so the
  // texture does not run backwards across the closing quad. segments must be at least 1, as it
  // divides.
  for (int i = 0; i <= segments; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(segments);
    const float a = u * kTwoPi;
    const Vector3 dir(std::cos(a), 0, std::sin(a));
    mesh.AddVertex(dir * radius + Vector3(0, y0, 0), dir * outward, {u, 0});
    mesh.AddVertex(dir * radius + Vector3(0, y1, 0), dir * outward, {u, 1});
  }
  for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
    const uint32_t k = base + 2 * i;
    // Each column is a y0 vertex followed by a y1 one, so this order walks round the quad's edge;
    // plain numeric order would cross over itself.
    AddQuadByNormals(mesh, k, k + 1, k + 3, k + 2);
  }
}

void AddDisc(Mesh& mesh, int segments, float inner, float outer, float y, float facing) {
  const Vector3 n(0, facing, 0);
  const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
  for (int i = 0; i <= segments; ++i) {
    const float a = static_cast<float>(i) / static_cast<float>(segments) * kTwoPi;
    const Vector3 dir(std::cos(a), 0, std::sin(a));
    const Vector2 uv_out(0.5f + 0.5f * dir.x, 0.5f + 0.5f * dir.z);
    // Scales the texture coordinates as the positions are scaled: inner 0.4 and outer 0.5 give k =
    // 0.8, so the inner vertex at angle 0 has u = 0.9.
    const float k = outer > 0 ? inner / outer : 0;
    mesh.AddVertex(dir * outer + Vector3(0, y, 0), n, uv_out);
    mesh.AddVertex(dir * inner + Vector3(0, y, 0), n,
                   {0.5f + 0.5f * k * dir.x, 0.5f + 0.5f * k * dir.z});
  }
  for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
    const uint32_t k = base + 2 * i;
    if (inner <= 0)
      AddTriangleByNormals(mesh, k, k + 2, k + 1);
    else
      AddQuadByNormals(mesh, k, k + 1, k + 3, k + 2);
  }
}

void RemoveDegenerateTriangles(Mesh& mesh) {
  std::vector<uint32_t> kept;
  kept.reserve(mesh.indices.size());
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const Vector3 a = mesh.vertices[mesh.indices[i]].position;
    const Vector3 b = mesh.vertices[mesh.indices[i + 1]].position;
    const Vector3 c = mesh.vertices[mesh.indices[i + 2]].position;
    // Relative to the edges, so a sliver of any size goes and a small but real triangle stays.
    const float edge2 = std::max(glm::dot(b - a, b - a), glm::dot(c - a, c - a));
    // The strict comparison also drops a triangle shrunk to a point, where both sides are 0. Only
    // indices go; the vertices stay, so other indices remain valid.
    if (glm::length(glm::cross(b - a, c - a)) > 1e-6f * edge2)
      kept.insert(kept.end(), {mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]});
  }
  mesh.indices = std::move(kept);
}

}  // namespace fp::Meshes
