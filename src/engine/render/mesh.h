#pragma once

#include "engine/core/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fp {

// An axis-aligned box, by its corners.
struct Bounds {
  Vector3 min{0, 0, 0};
  Vector3 max{0, 0, 0};

  Vector3 center() const { return (min + max) * 0.5f; }
  Vector3 extents() const { return (max - min) * 0.5f; }
  Vector3 size() const { return max - min; }
  void Encapsulate(Vector3 p);
  void Encapsulate(const Bounds& b);
  bool Contains(Vector3 p) const;
  // The box round this one after `m`, which may rotate and scale it.
  Bounds Transformed(const Matrix4& m) const;
  static Bounds Empty();  // min > max, so the first Encapsulate sets both
  bool empty() const { return min.x > max.x; }
};

// One corner of a triangle as the GPU reads it. The colour multiplies the
// material's colour (the terrain keeps its grass-to-dirt blend in alpha).
struct MeshVertex {
  Vector3 position;
  Vector3 normal;
  Vector2 uv;
  uint32_t color = 0xffffffffu;  // RGBA8, red in the lowest byte
};

uint32_t PackColor(Color c);
Color UnpackColor(uint32_t rgba);

// Triangles in object space. Front faces wind clockwise as seen from outside,
// which in the game's left-handed axes makes Cross(b - a, c - a) the outward
// normal of triangle (a, b, c).
class Mesh {
 public:
  Mesh();
  std::string name;
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;

  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();
  // Smooth normals from the triangles, for shapes built from positions only.
  void RecalculateNormals();
  int triangleCount() const { return static_cast<int>(indices.size() / 3); }
  // Identity of the triangles for the GPU's cache; never reused in a run.
  uint64_t id() const { return id_; }

  // Appends a triangle or a quad (a, b, c, d in clockwise order seen from the front).
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
  void AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  uint32_t AddVertex(Vector3 position, Vector3 normal, Vector2 uv, uint32_t color = 0xffffffffu);
  // Copies `other` in, moved by `m` (normals turned with it).
  void Append(const Mesh& other, const Matrix4& m);

 private:
  Bounds bounds_;
  uint64_t id_;
};

using MeshRef = std::shared_ptr<const Mesh>;

// A grid of heights for a terrain: `columns` x `rows` samples, `cell` metres
// apart, sample (0, 0) at `origin` (x and z; heights add to origin.y).
struct HeightGrid {
  int columns = 2;
  int rows = 2;
  float cell = 1;  // m between samples, along x and z
  Vector3 origin{0, 0, 0};
  std::vector<float> heights;  // row-major, row index along +z; m
  std::vector<Color> colors;   // optional, one per sample
  Vector2 uv_per_metre{0.25f, 0.25f};

  float At(int column, int row) const {
    return heights[static_cast<size_t>(row) * columns + column];
  }
  float& At(int column, int row) { return heights[static_cast<size_t>(row) * columns + column]; }
  // Height between samples, bilinear; outside the grid the nearest edge.
  float Sample(float x, float z) const;
  static HeightGrid Flat(int columns, int rows, float cell, Vector3 origin);
};

// Shared procedural shapes, each built once on first use and kept for the run.
// Unit sizes: boxes and planes are 1 m on a side, round shapes 1 m across and
// 1 m tall along +y; transforms scale them to size.
namespace Meshes {
MeshRef Box();
MeshRef RoundedBox();  // edges rounded with a tenth of the size
MeshRef Cylinder();
MeshRef Tube();  // a pipe whose wall is a fifth of the radius
MeshRef Cone();
MeshRef Sphere();
MeshRef Plane();  // in x and z, facing +y

// Shapes with their own proportions, not shared.
std::shared_ptr<Mesh> BuildRoundedBox(Vector3 size, float radius, int segments);
std::shared_ptr<Mesh> BuildCylinder(int segments, bool caps);
std::shared_ptr<Mesh> BuildTube(int segments, float inner_radius);
std::shared_ptr<Mesh> BuildCone(int segments);
std::shared_ptr<Mesh> BuildSphere(int segments, int rings);
std::shared_ptr<Mesh> BuildHeightField(const HeightGrid& grid);
}  // namespace Meshes

}  // namespace fp
