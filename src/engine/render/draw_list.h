#pragma once

#include "engine/core/math.h"
#include "engine/render/frustum.h"

#include <cstdint>
#include <vector>

namespace fp {

class Camera;
class Material;
class Mesh;
class ParticleSystem;
class MeshRenderer;

// What a camera sees this frame, in the matrices the GPU uses.
struct ViewSetup {
  Matrix4 view{1}, projection{1}, view_projection{1};
  Vector3 position{0}, forward{0, 0, 1};
  float near_clip = 0.3f, far_clip = 1000, fov_y = 60, aspect = 1;  // fov in degrees
  uint32_t culling_mask = 0xffffffffu;
  Frustum frustum;
  int width = 1, height = 1;  // pixels of the target the scene is drawn into
  // Screens of blended particle quads a frame may draw (see BuildDrawList).
  float particle_budget = 1.2f;
};
ViewSetup MakeViewSetup(const Camera& camera, int width, int height);

// The sun's shadow map for a view: an orthographic box round the part of the
// view within `distance`, snapped to whole texels so that shadows do not crawl
// as the camera moves.
struct ShadowSetup {
  bool enabled = false;
  Matrix4 view_projection{1};  // world to the light's clip space
  Frustum frustum;             // where casters must lie
  float texel_world = 0;       // m covered by one texel
  float depth_range = 0;       // m between the box's near and far faces
  float distance = 0;          // m from the camera that shadows reach
  int resolution = 0;
};
ShadowSetup FitShadow(const ViewSetup& view, Vector3 light_direction, float distance,
                      int resolution);

// One draw: a run of instances that share a mesh and a material, or the live
// particles of one system.
struct DrawBatch {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  const ParticleSystem* particles = nullptr;
  uint32_t first = 0;  // into DrawList::instances or particle_instances
  uint32_t count = 0;
  float depth = 0;  // m in front of the camera, for sorting blended work
  int queue = 0;
  bool receive_shadows = true;
};

struct ParticleInstance {
  Vector4 position_size;  // world position, size in m
  Vector4 color;          // sRGB with alpha
  // x: radians (all the GPU reads); y: depth in front of the camera, m; z: share of the
  // screen the quad covers; w: the particle's pick.
  Vector4 rotation;
};

// The frame's work for the renderer, built without touching the GPU: which
// renderers are in view, grouped into instanced batches, and which cast shadows.
struct DrawList {
  std::vector<Matrix4> instances;
  std::vector<ParticleInstance> particle_instances;
  std::vector<DrawBatch> opaque;          // by queue, then material and mesh
  std::vector<DrawBatch> transparent;     // by queue, then far to near; particles included
  std::vector<DrawBatch> shadow_casters;  // by mesh only: depth does not care for materials

  int renderers_visible = 0;
  int renderers_culled = 0;  // outside the view and casting no shadow into it
  int shadow_casters_count = 0;
  int particle_systems_visible = 0;
  int particles_visible = 0;
  float particle_screens = 0;  // the drawn quads' cover, in screens
  int particles_thinned = 0;   // left out to keep within the budget
  int triangles = 0;           // in the camera's batches

  void Clear();

 private:
  friend void BuildDrawList(const ViewSetup&, const ShadowSetup*, DrawList&);
  struct Item {
    const Mesh* mesh;
    const Material* material;
    Matrix4 world;
    float depth;
    int queue;
    bool receive_shadows, in_view, casts;
  };
  std::vector<Item> items_;  // kept between frames so building allocates nothing once warm
  std::vector<uint32_t> order_;
};

// Gathers every active MeshRenderer and ParticleSystem of the world. `shadow`
// may be null (no shadow map this frame). Particles over the view's particle_budget are
// thinned: a frame whose quads would cover more screens than that draws the share
// budget/cover of them, picked the same way every frame, each more opaque so that the
// smoke looks as dense.
void BuildDrawList(const ViewSetup& view, const ShadowSetup* shadow, DrawList& out);

}  // namespace fp
