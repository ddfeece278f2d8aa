#pragma once

#include "engine/core/math.h"
#include "engine/render/texture.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fp {

// Which program draws a material.
//   lit       sun, ambient, shadows and fog over colour x texture x vertex colour
//   terrain   lit; blends mainTexture into the "_SplatTex" texture by vertex alpha
//   tyre      lit rubber whose relief and sheen follow "_BumpPower" and "_Lights"
//   unlit     colour x texture, fogged (signs, lamp glass, the sky's helpers)
//   particle  unlit camera-facing quads of a ParticleSystem
enum class ShaderKind { lit, terrain, tyre, unlit, particle };
enum class BlendMode { opaque, alpha, additive };

// Render queues: lower draws first. Opaque work sits below kTransparentQueue,
// blended work at or above it, sorted far to near within a queue.
inline constexpr int kGeometryQueue = 2000;
inline constexpr int kTransparentQueue = 3000;

// How a surface looks. Materials are shared between renderers (a shared_ptr),
// so changing one changes every object that uses it, as game code expects when
// it sets "_Lights" on the tyre material of a vehicle.
class Material {
 public:
  Material() = default;
  explicit Material(std::string material_name, ShaderKind kind = ShaderKind::lit)
      : name(std::move(material_name)), shader(kind) {}

  std::string name;
  ShaderKind shader = ShaderKind::lit;
  Color color{1, 1, 1, 1};     // sRGB; alpha used when blended
  TextureRef mainTexture;      // optional
  Vector2 textureScale{1, 1};  // repeats per UV unit
  Vector2 textureOffset{0, 0};
  Color emission{0, 0, 0, 1};  // sRGB, added after lighting; above 1 blooms
  float smoothness = 0.2f;     // 0 chalky .. 1 mirror
  float metallic = 0;          // 0 dielectric .. 1 metal
  BlendMode blend = BlendMode::opaque;
  bool doubleSided = false;
  int renderQueue = -1;  // -1: by blend mode

  int queue() const;
  bool transparent() const { return queue() >= kTransparentQueue; }

  // Named shader values. "_Color", "_EmissionColor", "_Glossiness" and
  // "_Metallic" reach the fields above; other names are kept for the shader
  // that reads them ("_Lights" and "_BumpPower" on tyres, "_SplatTiling" and
  // the "_SplatTex" texture on terrain); names no shader reads are kept too.
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name, float fallback = 0) const;
  bool HasFloat(std::string_view name) const;
  void SetColor(std::string_view name, Color value);
  Color GetColor(std::string_view name, Color fallback = {}) const;
  bool HasColor(std::string_view name) const;
  void SetTexture(std::string_view name, TextureRef texture);  // "_MainTex" is mainTexture
  TextureRef GetTexture(std::string_view name) const;

  // Bumped by every change, so a renderer can tell when to re-read the values.
  uint32_t version() const { return version_; }

 private:
  std::vector<std::pair<std::string, float>> floats_;
  std::vector<std::pair<std::string, Color>> colors_;
  std::vector<std::pair<std::string, TextureRef>> textures_;
  uint32_t version_ = 0;
};

using MaterialRef = std::shared_ptr<Material>;

// The engine's default grey surface, shared.
MaterialRef DefaultMaterial();
// A convenience: a lit material of that colour, textured when `texture` names one.
MaterialRef MakeLitMaterial(std::string name, Color color, std::string_view texture = {},
                            Vector2 scale = {1, 1});

}  // namespace fp
