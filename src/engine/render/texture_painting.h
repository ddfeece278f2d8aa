#pragma once

// Building blocks of the procedural textures: tiling noise, colour arithmetic and painting
// a texture pixel by pixel. The engine's generic textures and the game's own (content) are
// painted with them.
#include "engine/core/math.h"
#include "engine/render/texture.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace fp::paint {

// A value in [0, 1] for a lattice point and a seed.
float Hash(int x, int y, uint32_t seed);
// Smooth noise in [0, 1] (about 0.5 on average) over texture space [0, 1) that repeats every
// whole unit; `px` and `py` lattice cells across it, at most 256 each. Perlin's gradient
// noise from stb_perlin.
float Noise(float u, float v, int px, int py, uint32_t seed);
// The same noise over a plane in world units, a feature about every unit (it repeats every
// 256): for terrain heights and tints.
float WorldNoise(float x, float z, uint32_t seed = 0);
// Sum of octaves, each twice as fine and half as strong, scaled back to [0, 1].
float Fbm(float u, float v, int px, int py, int octaves, uint32_t seed);
float SmoothStep(float e0, float e1, float x);
Color Scale(Color c, float k);
Color Mix(Color a, Color b, float t);

// A texture of `size` square, each pixel the colour `fn(u, v)` gives at its centre.
template <typename Fn>
std::shared_ptr<Texture> Paint(const char* name, int size, Fn&& fn) {
  auto tex = std::make_shared<Texture>(size, size);
  tex->name = name;
  const float inv = 1.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      tex->SetPixel(x, y,
                    fn((static_cast<float>(x) + 0.5f) * inv, (static_cast<float>(y) + 0.5f) * inv));
  return tex;
}

// Registers under `name` a texture of `size` square whose pixels `make` paints the first time
// they are used; the name and sampling settings are those given here, known up front.
void RegisterLazy(const char* name, int size, TextureWrap wrap,
                  std::function<std::shared_ptr<Texture>()> make);

}  // namespace fp::paint
