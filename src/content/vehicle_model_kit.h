#pragma once

// The pieces vehicle models are made of: assemblies of simple shapes merged
// into one mesh (tinted per shape through vertex colours, so one draw shows a
// painted shell with dark windows), kept by name so every vehicle that asks
// for the same shape shares it, and materials kept by colour.
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

#include <functional>
#include <string>
#include <vector>

namespace fp {

class GameObject;
class Scene;
class Transform;

namespace model_kit {

inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kGlass{0.05f, 0.06f, 0.08f, 1};  // tinted windows, multiplied by paint
inline constexpr Color kDark{0.16f, 0.16f, 0.17f, 1};
inline constexpr Color kMid{0.45f, 0.45f, 0.47f, 1};

// One mesh grown from unit shapes. Sizes are full extents in metres; angles
// are Euler degrees as transforms take them.
class Assembly {
 public:
  void Add(const MeshRef& unit, Vector3 center, Vector3 size, Vector3 euler = {0, 0, 0},
           Color tint = kWhite);
  void Box(Vector3 center, Vector3 size, Color tint = kWhite, Vector3 euler = {0, 0, 0});
  void Rounded(Vector3 center, Vector3 size, Color tint = kWhite, Vector3 euler = {0, 0, 0});
  // A cylinder or pipe from `a` to `b`, `diameter` across.
  void Rod(Vector3 a, Vector3 b, float diameter, Color tint = kWhite, bool pipe = false);
  void Ball(Vector3 center, Vector3 size, Color tint = kWhite);
  // A prism: the convex outline `zy` (z forward, y up, in order round the
  // outline) extruded across x from center_x - width/2 to center_x + width/2.
  void Prism(const std::vector<Vector2>& zy, float width, float center_x = 0, Color tint = kWhite);
  // Half a ring round the x axis (an arch over a wheel): from angle a0 to a1
  // degrees (0 forward, 90 up, 180 back), radii in metres, `width` across x.
  void Arch(Vector3 center, float inner, float outer, float width, float a0 = 0, float a1 = 180,
            Color tint = kWhite);
  Mesh& mesh() { return mesh_; }

 private:
  void Tint(size_t first, Color tint);
  Mesh mesh_;
};

// The assembly of `key`, built by `build` the first time it is asked for.
MeshRef Shape(const std::string& key, const std::function<void(Assembly&)>& build);

// Materials shared by every vehicle that asks for the same colour and finish.
MaterialRef Paint(Color color, float smoothness = 0.78f, float metallic = 0.1f);
MaterialRef Chrome();
MaterialRef EngineMetal();  // light metal, tinted per part by the assembly
MaterialRef WeightIron();
MaterialRef Rim(Color color);
MaterialRef NeedleGlow();
// Tinted see-through glass, shared by every cab, so the driver shows through it.
MaterialRef CabGlass();

// A part: a mesh object under `parent`.
GameObject* Part(Scene& scene, const char* name, const MeshRef& mesh, const MaterialRef& material,
                 Transform& parent, Vector3 position = {0, 0, 0}, Vector3 scale = {1, 1, 1},
                 Vector3 euler = {0, 0, 0});

// Rounds a length for the names of shapes made to measure, so that vehicles of
// nearly the same size share one mesh.
std::string Key(std::initializer_list<float> values);

}  // namespace model_kit
}  // namespace fp
