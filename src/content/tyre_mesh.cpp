// The pulling tyre: a carcass revolved from its cross-section, with chevron
// lugs standing on the tread, and the rim that fills its middle.
#include "content/tyre_mesh.h"

#include "engine/core/math.h"
#include "engine/render/mesh_building.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace fp::Meshes {
namespace {

constexpr float kRimRadius = 0.28f;  // of the diameter: where the sidewall meets the rim

// A point of the carcass cross-section: across the tread (x), from the axle (r),
// and the outward normal in that plane.
struct ProfilePoint {
  float x, r;
  Vector2 normal;  // (x, r)
};

float CarcassRadius(const TyreShape& s) {
  return 0.5f - s.lug_height;
}

// Height of the carcass surface at x across the tread, over the shoulder.
float CarcassAt(const TyreShape& s, float x) {
  const float half = s.width * 0.5f;
  const float round = s.shoulder_round * s.width;
  const float flat = half - round;
  const float ax = std::min(std::abs(x), half);
  if (ax <= flat) return CarcassRadius(s);
  const float d = ax - flat;
  return CarcassRadius(s) - round + std::sqrt(std::max(round * round - d * d, 0.0f));
}

std::vector<ProfilePoint> CarcassProfile(const TyreShape& s) {
  const float half = s.width * 0.5f;
  const float round = s.shoulder_round * s.width;
  const float rc = CarcassRadius(s);
  std::vector<ProfilePoint> right;  // from the centre line out and down to the rim
  right.push_back({0, rc, {0, 1}});
  right.push_back({half - round, rc, {0, 1}});
  constexpr int kShoulderSteps = 6;
  for (int i = 1; i <= kShoulderSteps; ++i) {
    const float a = static_cast<float>(i) / kShoulderSteps * kPi * 0.5f;
    const Vector2 n(std::sin(a), std::cos(a));
    right.push_back({half - round + round * n.x, rc - round + round * n.y, n});
  }
  // The sidewall bulges a little and pulls in towards the bead.
  constexpr int kWallSteps = 5;
  const float top = rc - round;
  for (int i = 1; i <= kWallSteps; ++i) {
    const float t = static_cast<float>(i) / kWallSteps;
    const float r = top + (kRimRadius - top) * t;
    const float x = half - 0.06f * s.width * t * t;
    const Vector2 n = glm::normalize(Vector2(1.0f, -0.35f * t));
    right.push_back({x, r, n});
  }
  std::vector<ProfilePoint> all;
  for (auto it = right.rbegin(); it != right.rend(); ++it)
    all.push_back({-it->x, it->r, {-it->normal.x, it->normal.y}});
  all.insert(all.end(), right.begin() + 1, right.end());
  return all;
}

Vector3 Revolve(float x, float r, float theta) {
  return {x, r * std::cos(theta), r * std::sin(theta)};
}

void AddCarcass(Mesh& mesh, const TyreShape& s, int segments) {
  const std::vector<ProfilePoint> profile = CarcassProfile(s);
  const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
  const uint32_t w = static_cast<uint32_t>(profile.size());
  for (int i = 0; i <= segments; ++i) {
    const float theta = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    for (uint32_t j = 0; j < w; ++j) {
      const ProfilePoint& p = profile[j];
      const Vector3 n = glm::normalize(
          Vector3(p.normal.x, p.normal.y * std::cos(theta), p.normal.y * std::sin(theta)));
      mesh.AddVertex(Revolve(p.x, p.r, theta), n,
                     {static_cast<float>(i) / static_cast<float>(segments) * 8.0f,
                      static_cast<float>(j) / static_cast<float>(w - 1)});
    }
  }
  for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i)
    for (uint32_t j = 0; j + 1 < w; ++j)
      AddQuadByNormals(mesh, base + i * w + j, base + i * w + j + 1, base + (i + 1) * w + j + 1,
                       base + (i + 1) * w + j);
  // The bead ring inside, so the tyre reads solid from any angle.
  Mesh bead;
  AddRing(bead, segments, kRimRadius, -s.width * 0.5f + 0.06f * s.width,
          s.width * 0.5f - 0.06f * s.width, -1.0f);
  // The ring runs along +y; turn it onto the axle (x).
  mesh.Append(bead, glm::mat4(glm::vec4(0, 1, 0, 0), glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0),
                              glm::vec4(0, 0, 0, 1)));
}

// One flat face of a lug, four corners with the face's own normal.
void LugFace(Mesh& mesh, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward) {
  Vector3 n = glm::cross(c - a, d - b);
  if (glm::dot(n, outward) < 0) n = -n;
  const float len = glm::length(n);
  if (len < 1e-12f) return;
  n /= len;
  const uint32_t ia = mesh.AddVertex(a, n, {0, 0});
  const uint32_t ib = mesh.AddVertex(b, n, {0, 1});
  const uint32_t ic = mesh.AddVertex(c, n, {1, 1});
  const uint32_t id = mesh.AddVertex(d, n, {1, 0});
  AddQuadFacing(mesh, ia, ib, ic, id, n);
}

// A lug runs from near the centre line out over the shoulder, swept round the
// tread by its angle; `side` is +1 for the right row and -1 for the left.
void AddLug(Mesh& mesh, const TyreShape& s, float theta0, float side) {
  const float half = s.width * 0.5f;
  const float rc = CarcassRadius(s);
  const float x0 = 0.015f;  // the rows nearly meet in the middle
  const float x1 = half - 0.01f;
  const float sweep = std::tan(s.lug_angle * kPi / 180.0f) / rc;  // radians per metre across
  const float half_w = s.lug_width * 0.5f / rc;                   // radians
  constexpr int kSteps = 5;
  constexpr float kSink = 0.006f;  // the lug's foot sits inside the carcass, so no crack shows
  struct Section {
    Vector3 lead_lo, lead_hi, trail_hi, trail_lo;
    float theta;
  };
  std::vector<Section> sections;
  for (int k = 0; k <= kSteps; ++k) {
    const float t = static_cast<float>(k) / kSteps;
    const float ax = x0 + (x1 - x0) * t;
    const float x = side * ax;
    const float theta = theta0 + (ax - x0) * sweep;
    const float lo = CarcassAt(s, ax) - kSink;
    const float hi = CarcassAt(s, ax) + s.lug_height;
    sections.push_back({Revolve(x, lo, theta + half_w), Revolve(x, hi, theta + half_w),
                        Revolve(x, hi, theta - half_w), Revolve(x, lo, theta - half_w), theta});
  }
  for (int k = 0; k < kSteps; ++k) {
    const Section& a = sections[static_cast<size_t>(k)];
    const Section& b = sections[static_cast<size_t>(k) + 1];
    const float mid_theta = (a.theta + b.theta) * 0.5f;
    const Vector3 radial(0, std::cos(mid_theta), std::sin(mid_theta));
    const Vector3 tangent(0, -std::sin(mid_theta), std::cos(mid_theta));
    LugFace(mesh, a.lead_hi, b.lead_hi, b.trail_hi, a.trail_hi, radial);
    LugFace(mesh, a.lead_lo, b.lead_lo, b.lead_hi, a.lead_hi, tangent);
    LugFace(mesh, a.trail_lo, b.trail_lo, b.trail_hi, a.trail_hi, -tangent);
  }
  const Section& in = sections.front();
  const Section& out = sections.back();
  LugFace(mesh, in.lead_lo, in.lead_hi, in.trail_hi, in.trail_lo, Vector3(-side, 0, 0));
  LugFace(mesh, out.lead_lo, out.lead_hi, out.trail_hi, out.trail_lo, Vector3(side, 0, 0));
}

std::shared_ptr<Mesh> BuildRim() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Rim";
  constexpr int kSegments = 40;
  const float r = kRimRadius + 0.004f;
  Mesh parts;
  // A barrel just inside the bead, a dished face on each side and a hub.
  AddRing(parts, kSegments, r, -0.19f, 0.19f, 1.0f);
  AddDisc(parts, kSegments, r * 0.55f, r, 0.19f, 1.0f);
  AddDisc(parts, kSegments, r * 0.55f, r, -0.19f, -1.0f);
  AddRing(parts, kSegments, r * 0.55f, 0.12f, 0.19f, -1.0f);
  AddRing(parts, kSegments, r * 0.55f, -0.19f, -0.12f, -1.0f);
  AddDisc(parts, kSegments, 0.0f, r * 0.55f, 0.12f, 1.0f);
  AddDisc(parts, kSegments, 0.0f, r * 0.55f, -0.12f, -1.0f);
  AddRing(parts, kSegments / 2, r * 0.2f, 0.12f, 0.16f, 1.0f);
  AddDisc(parts, kSegments / 2, 0.0f, r * 0.2f, 0.16f, 1.0f);
  AddRing(parts, kSegments / 2, r * 0.2f, -0.16f, -0.12f, 1.0f);
  AddDisc(parts, kSegments / 2, 0.0f, r * 0.2f, -0.16f, -1.0f);
  mesh->Append(parts, glm::mat4(glm::vec4(0, 1, 0, 0), glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0),
                                glm::vec4(0, 0, 0, 1)));
  return mesh;
}

}  // namespace

std::shared_ptr<Mesh> BuildPullingTyre(const TyreShape& shape, int segments) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "PullingTyre";
  segments = std::max(segments, 12);
  AddCarcass(*mesh, shape, segments);
  const int lugs = std::max(shape.lugs_per_side, 1);
  const float pitch = 2 * kPi / static_cast<float>(lugs);
  for (int i = 0; i < lugs; ++i) {
    const float theta = pitch * static_cast<float>(i);
    AddLug(*mesh, shape, theta, +1.0f);
    AddLug(*mesh, shape, theta + pitch * 0.5f, -1.0f);
  }
  mesh->RecalculateBounds();
  return mesh;
}

MeshRef PullingTyre(const TyreShape& shape) {
  // A handful of shapes at most in a game; each is built the first time it is asked for.
  static std::mutex mutex;
  static std::vector<std::pair<TyreShape, MeshRef>> built;
  std::lock_guard lock(mutex);
  for (const auto& [s, mesh] : built)
    if (s == shape) return mesh;
  MeshRef mesh = BuildPullingTyre(shape, 96);
  built.emplace_back(shape, mesh);
  return mesh;
}

MeshRef Rim() {
  static const MeshRef mesh = BuildRim();
  return mesh;
}

}  // namespace fp::Meshes
