/*
 * Fills and edits triangle meshes in memory, together with the boxes round them and the height
 * grids that terrain is built from. Triangles refer to vertices by index, so vertices go in first
 * and the indices that AddVertex returns are passed to AddTriangle or AddQuad. Those calls leave
 * the bounds alone; code that fills a mesh by hand must finish with RecalculateBounds, as Append
 * and BuildHeightField do.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace fp {
namespace {

// The counter is atomic, so meshes constructed on different threads still get different ids. It
// starts at 1.
uint64_t NextMeshId() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// ------------------------------------------------------------------ Bounds --

Bounds Bounds::Empty() {
  constexpr float big = std::numeric_limits<float>::max();
  return {Vector3(big), Vector3(-big)};
}

void Bounds::Encapsulate(Vector3 p) {
  min = glm::min(min, p);
  max = glm::max(max, p);
}

void Bounds::Encapsulate(const Bounds& b) {
  // An empty box has corners at the float limits, so adding them as points would stretch this box
  // over everything.
  if (b.empty()) return;
  Encapsulate(b.min);
  Encapsulate(b.max);
}

bool Bounds::Contains(Vector3 p) const {
  return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y &&
         p.z <= max.z;
}

Bounds Bounds::Transformed(const Matrix4& m) const {
  // The size of an empty box overflows a float, so it is returned as it is and stays empty.
  if (empty()) return *this;
  // The centre moves with the matrix; the half-size grows by the absolute
  // values of the rotated and scaled axes (no need to transform eight corners).
  const Vector3 c = Vector3(m * Vector4(center(), 1));
  const Vector3 e = extents();
  Vector3 out_e(0);
  // m[axis] is a column, the image of that axis. A box of half-size (1, 1, 1) turned 45 degrees
  // about y gets 0.707 + 0.707 = 1.414 in x and z, and keeps 1 in y.
  for (int axis = 0; axis < 3; ++axis) out_e += glm::abs(Vector3(m[axis])) * e[axis];
  return {c - out_e, c + out_e};
}

// Opaque red packs to 0xff0000ff: red in the low byte, alpha in the high one.
uint32_t PackColor(Color c) {
  return static_cast<uint32_t>(ToByte(c.r)) | static_cast<uint32_t>(ToByte(c.g)) << 8 |
         static_cast<uint32_t>(ToByte(c.b)) << 16 | static_cast<uint32_t>(ToByte(c.a)) << 24;
}

Color UnpackColor(uint32_t rgba) {
  return {static_cast<float>(rgba & 0xff) / 255.0f, static_cast<float>((rgba >> 8) & 0xff) / 255.0f,
          static_cast<float>((rgba >> 16) & 0xff) / 255.0f,
          static_cast<float>((rgba >> 24) & 0xff) / 255.0f};
}

// -------------------------------------------------------------------- Mesh --

Mesh::Mesh() : bounds_(Bounds::Empty()), id_(NextMeshId()) {}

void Mesh::RecalculateBounds() {
  // Starting from empty lets the box shrink after vertices move or go; a mesh with no vertices
  // ends up with empty bounds.
  bounds_ = Bounds::Empty();
  for (const MeshVertex& v : vertices) bounds_.Encapsulate(v.position);
}

void Mesh::RecalculateNormals() {
  for (MeshVertex& v : vertices) v.normal = Vector3(0);
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    MeshVertex& a = vertices[indices[i]];
    MeshVertex& b = vertices[indices[i + 1]];
    MeshVertex& c = vertices[indices[i + 2]];
    // Unnormalised, so large triangles weigh more than slivers.
    const Vector3 n = glm::cross(b.position - a.position, c.position - a.position);
    a.normal += n;
    b.normal += n;
    c.normal += n;
  }
  for (MeshVertex& v : vertices) {
    const float len = glm::length(v.normal);
    // Vertices that no triangle uses, or whose triangles have no area, would divide by zero here,
    // so they point up instead.
    v.normal = len > 1e-12f ? v.normal / len : Vector3(0, 1, 0);
  }
}

void Mesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
  indices.insert(indices.end(), {a, b, c});
}

void Mesh::AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  // The quad is split along a-c, and both halves keep its winding.
  indices.insert(indices.end(), {a, b, c, a, c, d});
}

uint32_t Mesh::AddVertex(Vector3 position, Vector3 normal, Vector2 uv, uint32_t color) {
  vertices.push_back({position, normal, uv, color});
  return static_cast<uint32_t>(vertices.size() - 1);
}

void Mesh::Append(const Mesh& other, const Matrix4& m) {
  // Taken before any vertex is added: if this mesh holds 4 vertices, index 0 of the other becomes
  // 4.
  const uint32_t base = static_cast<uint32_t>(vertices.size());
  // The inverse transpose keeps normals perpendicular to the surface under uneven scaling, where
  // the plain matrix would tilt them. It needs a matrix that can be inverted.
  const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(m)));
  // A mirroring matrix turns clockwise triangles anticlockwise; swap two corners back.
  const bool mirrored = glm::determinant(glm::mat3(m)) < 0;
  for (const MeshVertex& v : other.vertices) {
    MeshVertex out = v;
    out.position = Vector3(m * Vector4(v.position, 1));
    out.normal = glm::normalize(normal_matrix * v.normal);
    vertices.push_back(out);
  }
  for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    const uint32_t a = base + other.indices[i];
    const uint32_t b = base + other.indices[i + 1];
    const uint32_t c = base + other.indices[i + 2];
    if (mirrored)
      AddTriangle(a, c, b);
    else
      AddTriangle(a, b, c);
  }
  RecalculateBounds();
}

// -------------------------------------------------------------- HeightGrid --

float HeightGrid::Sample(float x, float z) const {
  const float fx = std::clamp((x - origin.x) / cell, 0.0f, static_cast<float>(columns - 1));
  const float fz = std::clamp((z - origin.z) / cell, 0.0f, static_cast<float>(rows - 1));
  // The cell stops one short of the last sample so that c0 + 1 stays in range. With 5 columns, fx
  // = 4 gives c0 = 3 and tx = 1, exactly the last sample.
  const int c0 = std::min(static_cast<int>(fx), columns - 2);
  const int r0 = std::min(static_cast<int>(fz), rows - 2);
  const float tx = fx - static_cast<float>(c0);
  const float tz = fz - static_cast<float>(r0);
  const float h0 = At(c0, r0) + (At(c0 + 1, r0) - At(c0, r0)) * tx;
  const float h1 = At(c0, r0 + 1) + (At(c0 + 1, r0 + 1) - At(c0, r0 + 1)) * tx;
  return origin.y + h0 + (h1 - h0) * tz;
}

HeightGrid HeightGrid::Flat(int columns, int rows, float cell, Vector3 origin) {
  HeightGrid grid;
  // Two samples each way is the least that forms a cell; with one, the slope in BuildHeightField
  // would divide by zero.
  grid.columns = std::max(columns, 2);
  grid.rows = std::max(rows, 2);
  grid.cell = cell;
  grid.origin = origin;
  grid.heights.assign(static_cast<size_t>(grid.columns) * grid.rows, 0.0f);
  return grid;
}

namespace Meshes {

std::shared_ptr<Mesh> BuildHeightField(const HeightGrid& grid) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "HeightField";
  const int cols = grid.columns;
  const int rows = grid.rows;
  // Colours are used only when there is one per height; otherwise the vertices are white.
  const bool colored = grid.colors.size() == grid.heights.size();
  mesh->vertices.reserve(static_cast<size_t>(cols) * rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // Central differences (one-sided at the edges) give the slope in x and z.
      const int cl = std::max(c - 1, 0), cr = std::min(c + 1, cols - 1);
      const int rd = std::max(r - 1, 0), ru = std::min(r + 1, rows - 1);
      // The span is two cells inside the grid and one at an edge. With 2 m cells and neighbours at
      // 1 and 3 m, the slope is 2 / 4 = 0.5.
      const float dx =
          (grid.At(cr, r) - grid.At(cl, r)) / (grid.cell * static_cast<float>(cr - cl));
      const float dz =
          (grid.At(c, ru) - grid.At(c, rd)) / (grid.cell * static_cast<float>(ru - rd));
      const Vector3 p = grid.origin + Vector3(static_cast<float>(c) * grid.cell, grid.At(c, r),
                                              static_cast<float>(r) * grid.cell);
      // UVs come from the position with the origin included, so adjoining grids with the same
      // scale carry the texture on across their seam.
      const Vector2 uv(p.x * grid.uv_per_metre.x, p.z * grid.uv_per_metre.y);
      const uint32_t color =
          colored ? PackColor(grid.colors[static_cast<size_t>(r) * cols + c]) : 0xffffffffu;
      // A surface y = h(x, z) has the upward normal (-dh/dx, 1, -dh/dz); the 1 keeps its length
      // above zero.
      mesh->AddVertex(p, glm::normalize(Vector3(-dx, 1, -dz)), uv, color);
    }
  }
  mesh->indices.reserve(static_cast<size_t>(cols - 1) * (rows - 1) * 6);
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c + 1 < cols; ++c) {
      // These indices depend on the row-by-row vertex order above. With 4 columns, row 1 and
      // column 2 give 6, 7, 10 and 11.
      const uint32_t i00 = static_cast<uint32_t>(r * cols + c);
      const uint32_t i10 = i00 + 1;
      const uint32_t i01 = i00 + static_cast<uint32_t>(cols);
      const uint32_t i11 = i01 + 1;
      // Seen from above (+y) with +z up the page, 00 -> 01 -> 11 -> 10 runs clockwise.
      mesh->AddQuad(i00, i01, i11, i10);
    }
  }
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace Meshes
}  // namespace fp
