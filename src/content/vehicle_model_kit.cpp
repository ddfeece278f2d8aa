/*
 * Merges simple shapes into single meshes and hands out meshes and materials from caches that last
 * as long as the program. Shape runs a caller's build function on a fresh Assembly only when the
 * key is new; the drawing calls append vertices to one mesh and tint just the range they added.
 * The finished mesh is moved out, given its bounds and stored, and Part hangs it with a material
 * under a parent transform. Cached results are shared, so altering one shows on every object that
 * uses it.
 */
#include "content/vehicle_model_kit.h"

#include "content/vehicle_materials.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_building.h"
#include "engine/render/mesh_renderer.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace fp::model_kit {
namespace {

// The order matters: the unit shape is scaled along its own axes, then turned, then moved, so
// `size` is measured before rotation and a tilted box is not sheared.
Matrix4 Placement(Vector3 center, Vector3 size, Vector3 euler) {
  Matrix4 m = glm::translate(Matrix4(1), center);
  m = m * glm::mat4_cast(EulerToQuaternion(euler));
  return glm::scale(m, size);
}

// Texture coordinates are the side view in metres (z, y), so they don't change across x.
uint32_t Vertex(Mesh& mesh, Vector3 p, Vector3 n) {
  return mesh.AddVertex(p, n, {p.z, p.y});
}

}  // namespace

// Recolours everything from `first` to the end of the mesh, so callers must note the vertex count
// before they append.
void Assembly::Tint(size_t first, Color tint) {
  const uint32_t packed = PackColor(tint);
  for (size_t i = first; i < mesh_.vertices.size(); ++i) mesh_.vertices[i].color = packed;
}

void Assembly::Add(const MeshRef& unit, Vector3 center, Vector3 size, Vector3 euler, Color tint) {
  const size_t first = mesh_.vertices.size();
  mesh_.Append(*unit, Placement(center, size, euler));
  Tint(first, tint);
}

void Assembly::Box(Vector3 center, Vector3 size, Color tint, Vector3 euler) {
  Add(Meshes::Box(), center, size, euler, tint);
}

void Assembly::Rounded(Vector3 center, Vector3 size, Color tint, Vector3 euler) {
  Add(Meshes::RoundedBox(), center, size, euler, tint);
}

// Stretches a unit cylinder standing on y: its y axis becomes the line from a to b, its x and z
// axes the diameter, and its middle the midpoint of the two.
void Assembly::Rod(Vector3 a, Vector3 b, float diameter, Color tint, bool pipe) {
  const Vector3 d = b - a;
  const float length = glm::length(d);
  // Coincident ends give no direction; dividing by the length would fill the matrix with NaN.
  if (length < 1e-4f) return;
  const Vector3 axis = d / length;
  // The helper must not run along the rod, or the cross product vanishes. A vertical rod has
  // axis.y = 1 and so takes x instead of y.
  const Vector3 helper = std::abs(axis.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
  const Vector3 side = glm::normalize(glm::cross(helper, axis));
  const Vector3 other = glm::cross(axis, side);
  Matrix4 m(1);
  m[0] = Vector4(side * diameter, 0);
  m[1] = Vector4(axis * length, 0);
  m[2] = Vector4(other * diameter, 0);
  m[3] = Vector4((a + b) * 0.5f, 1);
  const size_t first = mesh_.vertices.size();
  mesh_.Append(pipe ? *Meshes::Tube() : *Meshes::Cylinder(), m);
  Tint(first, tint);
}

void Assembly::Ball(Vector3 center, Vector3 size, Color tint) {
  Add(Meshes::Sphere(), center, size, {0, 0, 0}, tint);
}

void Assembly::Prism(const std::vector<Vector2>& zy, float width, float center_x, Color tint) {
  if (zy.size() < 3) return;
  const size_t first = mesh_.vertices.size();
  const float x0 = center_x - width * 0.5f, x1 = center_x + width * 0.5f;
  Vector2 mid(0, 0);
  for (const Vector2& p : zy) mid += p;
  // The average of the corners lies inside a convex outline, which lets the sides tell outward
  // from inward whichever way round the outline runs.
  mid /= static_cast<float>(zy.size());
  // The two end caps, fanned from the first corner (the outline is convex).
  for (const float x : {x0, x1}) {
    const Vector3 n(x < center_x ? -1.0f : 1.0f, 0, 0);
    std::vector<uint32_t> corners;
    for (const Vector2& p : zy) corners.push_back(Vertex(mesh_, {x, p.y, p.x}, n));
    // A fan of n - 2 triangles: four corners give 0-1-2 and 0-2-3.
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
      const uint32_t a = corners[0], b = corners[i], c = corners[i + 1];
      const Vector3 face = glm::cross(mesh_.vertices[b].position - mesh_.vertices[a].position,
                                      mesh_.vertices[c].position - mesh_.vertices[a].position);
      // Swaps two corners when the winding disagrees with the cap's normal, as happens on one of
      // the two caps whichever way the outline runs.
      if (glm::dot(face, n) >= 0)
        mesh_.AddTriangle(a, b, c);
      else
        mesh_.AddTriangle(a, c, b);
    }
  }
  // The sides, flat shaded, each facing away from the outline's middle.
  for (size_t i = 0; i < zy.size(); ++i) {
    const Vector2 p = zy[i], q = zy[(i + 1) % zy.size()];
    Vector2 e = q - p;
    // The edge turned a quarter round. Outline points hold z in x and height in y, hence the
    // swapped order when the 3D normal is made below.
    Vector2 out(e.y, -e.x);
    if (glm::dot(out, (p + q) * 0.5f - mid) < 0) out = -out;
    // A corner repeated in the outline gives an edge without length, whose normal can't be
    // normalized.
    if (glm::length(out) < 1e-6f) continue;
    const Vector3 n = glm::normalize(Vector3(0, out.y, out.x));
    const uint32_t a = Vertex(mesh_, {x0, p.y, p.x}, n), b = Vertex(mesh_, {x1, p.y, p.x}, n);
    const uint32_t c = Vertex(mesh_, {x1, q.y, q.x}, n), d = Vertex(mesh_, {x0, q.y, q.x}, n);
    Meshes::AddQuadFacing(mesh_, a, b, c, d, n);
  }
  Tint(first, tint);
  mesh_.RecalculateBounds();
}

// Walks from a0 to a1 in equal steps, adding inner, outer and both side faces for each, then
// closes the ends. Needs a0 < a1, since the end faces take their outward direction from that
// order.
void Assembly::Arch(Vector3 center, float inner, float outer, float width, float a0, float a1,
                    Color tint) {
  const size_t first = mesh_.vertices.size();
  constexpr int kSteps = 14;
  const float x0 = center.x - width * 0.5f, x1 = center.x + width * 0.5f;
  auto at = [&](float deg, float r, float x) {
    const float a = deg * kPi / 180;
    return Vector3(x, center.y + r * std::sin(a), center.z + r * std::cos(a));
  };
  for (int i = 0; i < kSteps; ++i) {
    const float d0 = a0 + (a1 - a0) * static_cast<float>(i) / kSteps;
    const float d1 = a0 + (a1 - a0) * static_cast<float>(i + 1) / kSteps;
    // One normal per step, taken at its middle angle, shades the step flat. A half ring has 14
    // steps of about 12.9 degrees.
    const float dm = (d0 + d1) * 0.5f * kPi / 180;
    const Vector3 radial(0, std::sin(dm), std::cos(dm));
    for (const float r : {inner, outer}) {
      const Vector3 n = r == outer ? radial : -radial;
      Meshes::AddQuadFacing(mesh_, Vertex(mesh_, at(d0, r, x0), n), Vertex(mesh_, at(d0, r, x1), n),
                            Vertex(mesh_, at(d1, r, x1), n), Vertex(mesh_, at(d1, r, x0), n), n);
    }
    for (const float x : {x0, x1}) {
      const Vector3 n(x == x0 ? -1.0f : 1.0f, 0, 0);
      Meshes::AddQuadFacing(mesh_, Vertex(mesh_, at(d0, inner, x), n),
                            Vertex(mesh_, at(d0, outer, x), n), Vertex(mesh_, at(d1, outer, x), n),
                            Vertex(mesh_, at(d1, inner, x), n), n);
    }
  }
  // The cut ends.
  for (const float d : {a0, a1}) {
    const float a = d * kPi / 180;
    // Points back towards smaller angles, which is outward at a0 and is flipped for a1. For 0 to
    // 180 degrees both ends face straight down.
    Vector3 n(0, -std::cos(a), std::sin(a));
    if (d == a1) n = -n;
    Meshes::AddQuadFacing(mesh_, Vertex(mesh_, at(d, inner, x0), n),
                          Vertex(mesh_, at(d, outer, x0), n), Vertex(mesh_, at(d, outer, x1), n),
                          Vertex(mesh_, at(d, inner, x1), n), n);
  }
  Tint(first, tint);
  mesh_.RecalculateBounds();
}

// The key must carry every value `build` depends on: a second caller with the same key gets the
// first mesh and its own `build` never runs.
MeshRef Shape(const std::string& key, const std::function<void(Assembly&)>& build) {
  static std::map<std::string, MeshRef, std::less<>> shapes;
  if (auto it = shapes.find(key); it != shapes.end()) return it->second;
  Assembly assembly;
  build(assembly);
  auto mesh = std::make_shared<Mesh>(std::move(assembly.mesh()));
  mesh->name = key;
  mesh->RecalculateBounds();
  MeshRef shared = mesh;
  // Stored only after building, so a `build` that throws leaves no entry behind.
  shapes.emplace(key, shared);
  return shared;
}

// The key rounds colour to three decimals and finish to two, so smoothness 0.781 and 0.784 share
// one material, with the exact values of whoever asked first.
MaterialRef Paint(Color color, float smoothness, float metallic) {
  static std::map<std::string, MaterialRef, std::less<>> paints;
  char key[96];
  std::snprintf(key, sizeof key, "Paint %.3f %.3f %.3f %.2f %.2f", color.r, color.g, color.b,
                smoothness, metallic);
  if (auto it = paints.find(key); it != paints.end()) return it->second;
  MaterialRef m = MakeLitMaterial(key, color);
  m->smoothness = smoothness;
  m->metallic = metallic;
  paints.emplace(key, m);
  return m;
}

// Made on the first call and not at program start, as are the other fixed materials below.
MaterialRef Chrome() {
  static const MaterialRef m = MakeChromeMaterial();
  return m;
}

MaterialRef EngineMetal() {
  static const MaterialRef m = [] {
    MaterialRef e = MakeLitMaterial("EngineMetal", {0.86f, 0.86f, 0.88f, 1});
    e->metallic = 0.7f;
    e->smoothness = 0.6f;
    return e;
  }();
  return m;
}

MaterialRef WeightIron() {
  static const MaterialRef m = [] {
    MaterialRef w = MakeLitMaterial("Weights", {0.52f, 0.53f, 0.55f, 1}, "Materials/metal");
    w->metallic = 0.3f;
    w->smoothness = 0.3f;
    return w;
  }();
  return m;
}

// Compares the summed channel differences: 0.003 off in each channel is 0.009 and gives the
// standard rim, 0.004 in each is 0.012 and gets its own paint.
MaterialRef Rim(Color color) {
  static const MaterialRef standard = MakeRimMaterial();
  const Color c = standard->color;
  if (std::abs(c.r - color.r) + std::abs(c.g - color.g) + std::abs(c.b - color.b) < 0.01f)
    return standard;
  return Paint(color, 0.65f, 0.3f);
}

MaterialRef CabGlass() {
  static const MaterialRef m = [] {
    MaterialRef g = MakeLitMaterial("CabGlass", {0.55f, 0.66f, 0.74f, 0.38f});
    // The alpha in the colour shows only with blending on; both sides are drawn so the panes also
    // show from inside the cab.
    g->blend = BlendMode::alpha;
    g->smoothness = 0.92f;
    g->doubleSided = true;
    return g;
  }();
  return m;
}

MaterialRef NeedleGlow() {
  static const MaterialRef m = [] {
    auto n = std::make_shared<Material>("Needle", ShaderKind::unlit);
    n->color = {1.0f, 0.35f, 0.08f, 1};
    n->emission = {0.6f, 0.2f, 0.05f, 1};
    return n;
  }();
  return m;
}

GameObject* Part(Scene& scene, const char* name, const MeshRef& mesh, const MaterialRef& material,
                 Transform& parent, Vector3 position, Vector3 scale, Vector3 euler) {
  GameObject* object = CreateMeshObject(scene, name, mesh, material, position, scale, &parent);
  // Rotation isn't among the arguments of CreateMeshObject, so it is set afterwards, and only when
  // there is one.
  if (euler != Vector3(0, 0, 0)) object->transform().SetLocalEulerAngles(euler);
  return object;
}

// Lengths of 1.02 and 0.98 both become "20,", while 1.04 becomes "21,". The comma keeps
// neighbouring numbers apart, so 1 and 12 can't read as 11 and 2.
std::string Key(std::initializer_list<float> values) {
  std::string key;
  char part[24];
  for (const float v : values) {
    std::snprintf(part, sizeof part, "%.0f,", std::round(v * 20));  // 5 cm steps
    key += part;
  }
  return key;
}

}  // namespace fp::model_kit
