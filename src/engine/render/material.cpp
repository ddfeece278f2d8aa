/*
 * Values set by name live in one of two places: a few known names are routed to the public fields,
 * and the rest go into small name-value lists searched from front to back. Each setter and its
 * getter must test the same names, or a value would be written to one place and read from the
 * other. Setters raise the version even when the new value equals the old one.
 */
#include "engine/render/material.h"

#include <algorithm>

namespace fp {
namespace {

// The result points into the vector, so it must be used before anything is added to the same list.
template <typename T>
T* FindValue(std::vector<std::pair<std::string, T>>& values, std::string_view name) {
  for (auto& [key, value] : values)
    if (key == name) return &value;
  return nullptr;
}

template <typename T>
const T* FindValue(const std::vector<std::pair<std::string, T>>& values, std::string_view name) {
  for (const auto& [key, value] : values)
    if (key == name) return &value;
  return nullptr;
}

// Overwriting a value already there keeps each name in the list at most once, which the
// first-match search relies on.
template <typename T>
void Store(std::vector<std::pair<std::string, T>>& values, std::string_view name, T value) {
  if (T* existing = FindValue(values, name))
    *existing = std::move(value);
  else
    values.emplace_back(std::string(name), std::move(value));
}

}  // namespace

// Zero or more in renderQueue wins over the blend mode: an opaque material with renderQueue 3000
// counts as transparent().
int Material::queue() const {
  if (renderQueue >= 0) return renderQueue;
  return blend == BlendMode::opaque ? kGeometryQueue : kTransparentQueue;
}

void Material::SetFloat(std::string_view key, float value) {
  ++version_;
  // Two names share one field, so setting "_Glossiness" to 0.5 makes "_Smoothness" read 0.5 as
  // well.
  if (key == "_Glossiness" || key == "_Smoothness") {
    smoothness = value;
  } else if (key == "_Metallic") {
    metallic = value;
  } else {
    Store(floats_, key, value);
  }
}

float Material::GetFloat(std::string_view key, float fallback) const {
  if (key == "_Glossiness" || key == "_Smoothness") return smoothness;
  if (key == "_Metallic") return metallic;
  const float* v = FindValue(floats_, key);
  return v ? *v : fallback;
}

// Names backed by a field report true even if nobody has set them, and GetFloat ignores its
// fallback for them.
bool Material::HasFloat(std::string_view key) const {
  return key == "_Glossiness" || key == "_Smoothness" || key == "_Metallic" ||
         FindValue(floats_, key) != nullptr;
}

void Material::SetColor(std::string_view key, Color value) {
  ++version_;
  if (key == "_Color") {
    color = value;
  } else if (key == "_EmissionColor") {
    emission = value;
  } else {
    Store(colors_, key, value);
  }
}

Color Material::GetColor(std::string_view key, Color fallback) const {
  if (key == "_Color") return color;
  if (key == "_EmissionColor") return emission;
  const Color* v = FindValue(colors_, key);
  return v ? *v : fallback;
}

bool Material::HasColor(std::string_view key) const {
  return key == "_Color" || key == "_EmissionColor" || FindValue(colors_, key) != nullptr;
}

void Material::SetTexture(std::string_view key, TextureRef texture) {
  ++version_;
  if (key == "_MainTex")
    mainTexture = std::move(texture);
  else
    Store(textures_, key, std::move(texture));
}

TextureRef Material::GetTexture(std::string_view key) const {
  if (key == "_MainTex") return mainTexture;
  const TextureRef* t = FindValue(textures_, key);
  // A name stored with a null texture reads the same as a name that was never set.
  return t ? *t : nullptr;
}

MaterialRef DefaultMaterial() {
  static const MaterialRef material = [] {
    auto m = std::make_shared<Material>("Default");
    m->color = {0.7f, 0.7f, 0.7f, 1};
    return m;
  }();
  return material;
}

MaterialRef MakeLitMaterial(std::string name, Color color, std::string_view texture,
                            Vector2 scale) {
  auto m = std::make_shared<Material>(std::move(name));
  m->color = color;
  // With an empty name the lookup is skipped and mainTexture stays null.
  if (!texture.empty()) m->mainTexture = Textures::Find(texture);
  m->textureScale = scale;
  return m;
}

}  // namespace fp
