#include "engine/render/draw_list.h"

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_overdraw.h"
#include "engine/render/particle_system.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace fp {
namespace {

// The range test comes first because shifting by 32 or more is undefined; a layer outside 0 to 31
// counts as hidden.
bool InMask(uint32_t mask, int layer) {
  return layer >= 0 && layer < 32 && (mask & (1u << static_cast<unsigned>(layer))) != 0;
}

// A stable order for pointers in sort keys within one frame.
uintptr_t Key(const void* p) {
  return reinterpret_cast<uintptr_t>(p);
}

// Keeps the share budget/cover of the frame's particles, by their picks, in their order
// within each batch; a kept layer of alpha a stands in for 1/share layers: 1 - (1 - a)^(1/share).
// `threshold` is the pick below which particles were kept so far (1 at first).
void ThinParticles(float budget, DrawList& out, float& threshold) {
  const float share = budget / out.particle_screens;
  const float exponent = 1 / share;
  threshold *= share;
  const float keep = threshold;
  uint32_t write = 0;
  float screens = 0;
  int visible = 0;
  for (DrawBatch& b : out.transparent) {
    if (!b.particles) continue;  // batches of particles are in the order of their instances
    const uint32_t first = write;
    for (uint32_t i = b.first; i < b.first + b.count; ++i) {
      ParticleInstance p = out.particle_instances[i];
      if (p.rotation.w >= keep) continue;
      p.color.a = 1 - std::pow(1 - std::clamp(p.color.a, 0.0f, 1.0f), exponent);
      screens += p.rotation.z;
      out.particle_instances[write++] = p;
    }
    b.first = first;
    b.count = write - first;
    visible += static_cast<int>(b.count);
  }
  out.particles_visible = visible;
  out.particle_instances.resize(write);
  out.particle_screens = screens;
  out.particle_systems_visible -= static_cast<int>(std::erase_if(
      out.transparent, [](const DrawBatch& b) { return b.particles && b.count == 0; }));
}

}  // namespace

ViewSetup MakeViewSetup(const Camera& camera, int width, int height) {
  ViewSetup v;
  v.width = std::max(width, 1);
  v.height = std::max(height, 1);
  v.aspect = static_cast<float>(v.width) / static_cast<float>(v.height);
  v.view = camera.worldToCameraMatrix();
  v.projection = camera.ProjectionMatrix(v.aspect);
  v.view_projection = v.projection * v.view;
  v.position = camera.transform().position();
  v.forward = glm::normalize(camera.transform().forward());
  v.near_clip = camera.nearClipPlane;
  v.far_clip = camera.farClipPlane;
  v.fov_y = camera.fieldOfView;
  v.culling_mask = camera.cullingMask;
  v.frustum = Frustum::FromMatrix(v.view_projection);
  return v;
}

ShadowSetup FitShadow(const ViewSetup& view, Vector3 light_direction, float distance,
                      int resolution) {
  ShadowSetup s;
  // Returns before enabled is set; a zero direction must stop here because normalising it would
  // give NaN.
  if (distance <= 0 || resolution <= 0 || glm::length(light_direction) < 1e-6f) return s;
  s.enabled = true;
  s.resolution = resolution;
  s.distance = std::min(distance, view.far_clip);
  const Vector3 dir = glm::normalize(light_direction);

  // A sphere round the view's slice out to `distance` keeps the same size
  // whichever way the camera turns, so the texel grid can stay put.
  const float fov = glm::radians(view.fov_y);
  const float near_d = view.near_clip, far_d = s.distance;
  const float ty = std::tan(fov * 0.5f), tx = ty * view.aspect;
  // The squared distance of a slice corner from the view axis is k times its depth squared. At 60
  // degrees, 16:9, near 0.3 and far 50, k is about 1.387; the equal-distance centre would be 60.0,
  // past the slice, so it is held at 50 and the radius comes to 58.9, rounded up to 59.
  const float k = tx * tx + ty * ty;
  // The centre along the view axis that puts the near and far corners at equal distance.
  const float centre_d = std::min(far_d, 0.5f * (near_d + far_d) * (1 + k));
  const Vector3 centre = view.position + view.forward * centre_d;
  const float rf = std::sqrt((far_d - centre_d) * (far_d - centre_d) + far_d * far_d * k);
  const float rn = std::sqrt((centre_d - near_d) * (centre_d - near_d) + near_d * near_d * k);
  float radius = std::max(rf, rn);
  radius = std::ceil(radius * 4) / 4;

  // Casters up to this far towards the light still throw shadows into the sphere.
  constexpr float kBehind = 80;  // m
  // lookAt needs an up that is not parallel to the view, so a light within about 8 degrees of
  // vertical uses z.
  const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
  // With radius 59 the eye stands 139 m before the centre, so the sphere spans depths 80 to 198
  // and the far plane, 2 * 59 + 80, touches its far side.
  const Matrix4 light_view = glm::lookAtLH(centre - dir * (radius + kBehind), centre, up);
  Matrix4 proj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, 2 * radius + kBehind);
  // Snap the world origin to a texel corner so the grid does not slide under the scene.
  const Matrix4 vp = proj * light_view;
  const Vector4 origin = vp * Vector4(0, 0, 0, 1);
  // Clip space is 2 units wide, so half the resolution converts it to texels. At 2048, an origin
  // at texel 307.25 rounds to 307 and shifts the projection by -0.25 / 1024. An orthographic w is
  // 1, so the shift goes straight into the translation column.
  const float half_res = static_cast<float>(resolution) * 0.5f;
  const Vector2 texel(origin.x * half_res, origin.y * half_res);
  const Vector2 offset = (glm::round(texel) - texel) / half_res;
  proj[3][0] += offset.x;
  proj[3][1] += offset.y;
  s.view_projection = proj * light_view;
  s.frustum = Frustum::FromMatrix(s.view_projection);
  s.texel_world = 2 * radius / static_cast<float>(resolution);
  s.depth_range = 2 * radius + kBehind;
  return s;
}

void DrawList::Clear() {
  instances.clear();
  particle_instances.clear();
  opaque.clear();
  transparent.clear();
  shadow_casters.clear();
  renderers_visible = renderers_culled = shadow_casters_count = 0;
  particle_systems_visible = particles_visible = triangles = particles_thinned = 0;
  particle_screens = 0;
  items_.clear();
  order_.clear();
}

void BuildDrawList(const ViewSetup& view, const ShadowSetup* shadow, DrawList& out) {
  out.Clear();
  const bool shadows = shadow && shadow->enabled;

  // 1. Every drawable renderer: its placement, and whether the camera or the sun sees it.
  for (const MeshRenderer* r : MeshRenderer::all()) {
    if (!r->mesh || r->destroyPending() || !r->isActiveAndEnabled()) continue;
    if (!InMask(view.culling_mask, r->gameObject().layer())) continue;
    const Material& material = r->sharedMaterial();
    const Matrix4 world = r->transform().localToWorldMatrix();
    const Bounds box = r->mesh->bounds().Transformed(world);
    const bool in_view = view.frustum.Intersects(box);
    const bool casts =
        shadows && r->castShadows && !material.transparent() && shadow->frustum.Intersects(box);
    if (!in_view && !casts) {
      ++out.renderers_culled;
      continue;
    }
    if (in_view) ++out.renderers_visible;
    const float depth = glm::dot(box.center() - view.position, view.forward);
    out.items_.push_back({r->mesh.get(), &material, world, depth, material.queue(),
                          r->receiveShadows, in_view, casts});
  }

  // 2. Opaque work in view, grouped by queue, material, mesh: each group is one call.
  const auto emit_groups = [&out](std::vector<DrawBatch>& batches, auto&& same, bool count_tris) {
    for (size_t i = 0; i < out.order_.size();) {
      const auto& first = out.items_[out.order_[i]];
      DrawBatch b;
      b.mesh = first.mesh;
      b.material = first.material;
      b.queue = first.queue;
      b.depth = first.depth;
      b.receive_shadows = first.receive_shadows;
      b.first = static_cast<uint32_t>(out.instances.size());
      size_t j = i;
      while (j < out.order_.size() && same(first, out.items_[out.order_[j]])) {
        out.instances.push_back(out.items_[out.order_[j]].world);
        ++j;
      }
      b.count = static_cast<uint32_t>(j - i);
      if (count_tris) out.triangles += b.mesh->triangleCount() * static_cast<int>(b.count);
      batches.push_back(b);
      i = j;
    }
  };
  using Item = std::remove_reference_t<decltype(out.items_[0])>;
  const auto same_draw = [](const Item& a, const Item& b) {
    return a.mesh == b.mesh && a.material == b.material && a.receive_shadows == b.receive_shadows;
  };

  for (uint32_t i = 0; i < out.items_.size(); ++i)
    if (out.items_[i].in_view && out.items_[i].queue < kTransparentQueue) out.order_.push_back(i);
  std::sort(out.order_.begin(), out.order_.end(), [&out](uint32_t a, uint32_t b) {
    const auto& x = out.items_[a];
    const auto& y = out.items_[b];
    return std::make_tuple(x.queue, Key(x.material), Key(x.mesh), x.receive_shadows, a) <
           std::make_tuple(y.queue, Key(y.material), Key(y.mesh), y.receive_shadows, b);
  });
  emit_groups(out.opaque, same_draw, true);

  // 3. Blended meshes, far to near within a queue; neighbours that match still share a call.
  out.order_.clear();
  for (uint32_t i = 0; i < out.items_.size(); ++i)
    if (out.items_[i].in_view && out.items_[i].queue >= kTransparentQueue) out.order_.push_back(i);
  std::sort(out.order_.begin(), out.order_.end(), [&out](uint32_t a, uint32_t b) {
    const auto& x = out.items_[a];
    const auto& y = out.items_[b];
    if (x.queue != y.queue) return x.queue < y.queue;
    return x.depth > y.depth;
  });
  emit_groups(out.transparent, same_draw, true);

  // 4. Shadow casters, by mesh alone.
  if (shadows) {
    out.order_.clear();
    for (uint32_t i = 0; i < out.items_.size(); ++i)
      if (out.items_[i].casts) out.order_.push_back(i);
    out.shadow_casters_count = static_cast<int>(out.order_.size());
    std::sort(out.order_.begin(), out.order_.end(), [&out](uint32_t a, uint32_t b) {
      return std::make_pair(Key(out.items_[a].mesh), a) <
             std::make_pair(Key(out.items_[b].mesh), b);
    });
    emit_groups(
        out.shadow_casters, [](const Item& a, const Item& b) { return a.mesh == b.mesh; }, false);
  }

  // 5. Particles: one call per visible system, its particles sorted far to near
  //    when alpha-blended (additive light does not care about order).
  for (const ParticleSystem* ps : ParticleSystem::all()) {
    if (ps->particleCount() == 0 || ps->destroyPending() || !ps->isActiveAndEnabled()) continue;
    if (!InMask(view.culling_mask, ps->gameObject().layer())) continue;
    const Bounds box = ps->worldBounds();
    if (!view.frustum.Intersects(box)) continue;
    const Material& material = ps->sharedMaterial();
    DrawBatch b;
    b.particles = ps;
    b.material = &material;
    b.queue = material.queue();
    b.depth = glm::dot(box.center() - view.position, view.forward);
    b.first = static_cast<uint32_t>(out.particle_instances.size());
    // Metres of quad per metre of depth that make one screen height.
    const float screen_per_depth = 2 * std::tan(glm::radians(view.fov_y) * 0.5f);
    const float max_share = std::max(ps->maxScreenSize, 0.0f);
    const float near_fade = std::max(ps->nearFade, 0.0f);
    for (const Particle& p : ps->particles()) {
      const Vector3 w = ps->WorldPosition(p);
      const float depth = glm::dot(w - view.position, view.forward);
      if (depth <= view.near_clip) continue;  // behind the camera or in its face
      float size = ps->SizeAt(p);
      Color c = ps->ColorAt(p);
      if (near_fade > 0) {
        // From fully shown `nearFade` sizes away to gone half a size away.
        const float t = std::clamp((depth - 0.5f * size) / (near_fade * size), 0.0f, 1.0f);
        c.a *= t * t * (3 - 2 * t);
      }
      if (c.a <= 0.002f) continue;
      size = std::min(size, max_share * screen_per_depth * depth);
      const float share = QuadScreenCover(view, w, size, depth).share;
      if (share <= 0) continue;
      out.particle_screens += share;
      out.particle_instances.push_back({Vector4(w, size), Vector4(c.r, c.g, c.b, c.a),
                                        Vector4(glm::radians(p.rotation), depth, share, p.pick)});
    }
    b.count = static_cast<uint32_t>(out.particle_instances.size()) - b.first;
    if (b.count == 0) continue;
    if (material.blend != BlendMode::additive) {
      std::sort(out.particle_instances.begin() + b.first, out.particle_instances.end(),
                [](const ParticleInstance& x, const ParticleInstance& y) {
                  return x.rotation.y > y.rotation.y;
                });
    }
    ++out.particle_systems_visible;
    out.particles_visible += static_cast<int>(b.count);
    out.transparent.push_back(b);
  }
  // A few large quads can leave a pass over the budget; each pass thins what the last kept.
  const int before = out.particles_visible;
  float threshold = 1;
  for (int pass = 0; pass < 4 && out.particle_screens > view.particle_budget; ++pass)
    ThinParticles(view.particle_budget, out, threshold);
  out.particles_thinned = before - out.particles_visible;
  std::stable_sort(out.transparent.begin(), out.transparent.end(),
                   [](const DrawBatch& x, const DrawBatch& y) {
                     if (x.queue != y.queue) return x.queue < y.queue;
                     return x.depth > y.depth;
                   });
}

}  // namespace fp
