// The engine's generic textures (grass, wood, metal, concrete, particles), painted by code
// the first time their pixels are used. Every generator tiles in both directions (noise
// lattices wrap at whole periods) and uses a fixed seed.
#include "engine/render/texture_painting.h"

#include <stb_perlin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fp {
namespace paint {

// Signed inputs are cast to unsigned first, so negative coordinates and overflowing products wrap
// in a defined way and give the same value on every run. The last step keeps 24 bits, which a
// float holds exactly, so both 0 and 1 can come out.
float Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffffu) / 16777215.0f;
}

namespace {

// stb's gradient noise is zero on its lattice, so it is read half a cell off it in z; and it
// gathers closer about its middle, with longer tails, than the value noise the painters were
// drawn with, so a tanh shapes it to that spread: the thresholds they use (scratches above
// 0.93, pebbles above 0.8) keep about as many pixels.
float Shaped(float x, float y, int x_wrap, int y_wrap, uint32_t seed) {
  // The wrap arguments make the lattice repeat. Only the low byte of the seed reaches stb, so
  // seeds 256 apart paint the same noise.
  const float n = stb_perlin_noise3_wrap_nonpow2(x, y, 0.5f, x_wrap, y_wrap, 0,
                                                 static_cast<unsigned char>(seed & 0xffu));
  return std::clamp(0.5f + 0.585f * std::tanh(1.55f * n), 0.0f, 1.0f);
}

}  // namespace

// Coordinate scale and wrap period are the same number, so u = 0 and u = 1 land on the same
// lattice point and the edges meet. That holds up to 256 cells; above it the period is clamped but
// the scale is not.
float Noise(float u, float v, int px, int py, uint32_t seed) {
  // The lattice wraps at any period up to 256 cells.
  return Shaped(u * static_cast<float>(px), v * static_cast<float>(py), std::clamp(px, 1, 256),
                std::clamp(py, 1, 256), seed);
}

float WorldNoise(float x, float z, uint32_t seed) {
  // A wrap of 0 leaves stb its own period of 256 cells.
  return Shaped(x, z, 0, 0, seed);
}

// Doubling the cell count keeps a whole number of periods, so each octave still tiles; px and py
// shifted by octaves - 1 must stay within 256, as wood's 64 cells over 3 octaves just do. Dividing
// by the summed weights (0.5 + 0.25 + 0.125 = 0.875 for three) restores the range. At least one
// octave is needed, or this divides zero by zero.
float Fbm(float u, float v, int px, int py, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise(u, v, px << o, py << o, seed + static_cast<uint32_t>(o) * 101u);
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

// The edges must differ, since their difference is the divisor. The curve is flat at both ends: a
// quarter of the way along gives 0.0625 * 2.5, about 0.16.
float SmoothStep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Alpha is left alone and nothing is clamped here; a channel pushed past 1 is cut when SetPixel
// stores it.
Color Scale(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// The registered texture takes only the pixels from what `make` returns. The name and wrap of the
// inner texture are dropped with it, so they must be given here too.
void RegisterLazy(const char* name, int size, TextureWrap wrap,
                  std::function<std::shared_ptr<Texture>()> make) {
  auto tex = std::make_shared<Texture>(size, size, [make = std::move(make)] {
    std::shared_ptr<Texture> painted = make();
    // pixels() returns a reference, so without the move the whole buffer would be copied.
    return std::move(painted->pixels());
  });
  tex->name = name;
  tex->wrap = wrap;
  Textures::Register(name, std::move(tex));
}

}  // namespace paint

using namespace paint;

std::shared_ptr<Texture> MakeGrassTexture(int size) {
  return Paint("Tracks/grass", size, [](float u, float v) {
    const float patch = Fbm(u, v, 3, 3, 4, 51);
    // Unequal cell counts stretch the noise into streaks: 192 by 48 makes them long in v, 96 by
    // 160 long in u.
    const float blades = Noise(u, v, 192, 48, 53) * 0.6f + Noise(u, v, 96, 160, 59) * 0.4f;
    const float dry = SmoothStep(0.55f, 0.75f, Fbm(u, v, 5, 5, 3, 61));
    Color c = Mix(Color{0.27f, 0.42f, 0.14f, 1}, Color{0.50f, 0.50f, 0.22f, 1}, dry * 0.7f);
    c = Scale(c, (0.78f + 0.35f * patch) * (0.80f + 0.40f * blades));
    c.a = 1;
    return c;
  });
}

std::shared_ptr<Texture> MakeWoodTexture(int size) {
  return Paint("Materials/wood", size, [](float u, float v) {
    constexpr int kPlanks = 4;
    // v = 0.3 gives pv = 1.2, which is plank 1, a fifth of the way across it.
    const float pv = v * kPlanks;
    const int plank = static_cast<int>(pv);
    const float in_plank = pv - static_cast<float>(plank);
    const float tone = Hash(plank, 0, 71);
    // Adding the plank's tone to u slides its grain along, so streaks do not run on from one plank
    // to the next. The noise wraps, so the shifted grain still tiles.
    const float grain = Noise(u + tone, v, 3, 96, 73) * 0.6f + Fbm(u, v, 6, 64, 3, 79) * 0.4f;
    // Nine half turns make four and a half rings across a plank; the grain bends them and the tone
    // shifts their phase.
    const float rings = 0.5f + 0.5f * std::sin((in_plank * 9 + grain * 5 + tone * 7) * kPi);
    // Falls to 0 within 4% of either plank edge, which darkens the joint to 0.45 just where tone
    // and rings jump.
    const float seam = SmoothStep(0.0f, 0.04f, in_plank) * (1 - SmoothStep(0.96f, 1.0f, in_plank));
    Color c = Mix(Color{0.56f, 0.41f, 0.26f, 1}, Color{0.53f, 0.48f, 0.41f, 1}, 0.4f + 0.4f * tone);
    c = Scale(c, (0.82f + 0.18f * rings) * (0.9f + 0.2f * grain) * (0.45f + 0.55f * seam));
    c.a = 1;
    return c;
  });
}

std::shared_ptr<Texture> MakeMetalTexture(int size) {
  return Paint("Materials/metal", size, [](float u, float v) {
    const float brushed = Noise(u, v, 4, 256, 83) * 0.5f + Noise(u, v, 8, 128, 89) * 0.5f;
    const float stain = Fbm(u, v, 3, 3, 4, 97);
    // Few cells in v make the scratches long in that direction, across the brush lines, which are
    // long in u. They are added to the brightness below, so stains do not dim them.
    const float scratch = SmoothStep(0.93f, 0.97f, Noise(u, v, 64, 6, 101));
    const float k = (0.86f + 0.14f * brushed) * (0.85f + 0.2f * stain) + 0.12f * scratch;
    return Color{0.62f * k, 0.63f * k, 0.65f * k, 1};
  });
}

std::shared_ptr<Texture> MakeConcreteTexture(int size) {
  return Paint("Materials/concrete", size, [](float u, float v) {
    const float cloud = Fbm(u, v, 4, 4, 5, 131);
    const float speck = Noise(u, v, 160, 160, 137);
    const float pit = SmoothStep(0.86f, 0.9f, Noise(u, v, 90, 90, 139));
    const float k = (0.84f + 0.24f * cloud) * (0.94f + 0.12f * speck) * (1 - 0.25f * pit);
    return Color{0.66f * k, 0.65f * k, 0.62f * k, 1};
  });
}

std::shared_ptr<Texture> MakeParticleTexture(int size, ParticleLook look) {
  const char* name = look == ParticleLook::soft    ? "Particles/soft"
                     : look == ParticleLook::smoke ? "Particles/smoke"
                                                   : "Particles/dirt";
  auto tex = Paint(name, size, [look](float u, float v) {
    const float dx = u * 2 - 1, dy = v * 2 - 1;
    const float r2 = dx * dx + dy * dy;
    // The max matters because of the square: near a corner r2 approaches 2, and (1 - 2) squared
    // would be opaque again. Halfway to the edge the value is 0.75 squared, about 0.56.
    const float soft = std::pow(std::max(1 - r2, 0.0f), 2.0f);
    if (look == ParticleLook::soft) return Color{1, 1, 1, soft};
    if (look == ParticleLook::smoke) {
      const float billow = Fbm(u, v, 4, 4, 4, 191);
      const float a = std::clamp(soft * (0.35f + 1.1f * billow), 0.0f, 1.0f);
      const float light = 0.82f + 0.18f * (1 - v) + 0.08f * billow;
      return Color{light, light, light, a};
    }
    // Clumps: a few lumps of dirt inside the quad, hard-edged, lighter on top.
    float a = 0, shade = 0;
    // Centres lie within 0.5 of the middle and radii stay at or below 0.4, so a lump reaches 0.9
    // at most and is not cut by the quad's edge at 1.
    for (int i = 0; i < 5; ++i) {
      const float cx = (Hash(i, 0, 199) - 0.5f) * 1.0f, cy = (Hash(i, 1, 199) - 0.5f) * 1.0f;
      const float rad = 0.18f + 0.22f * Hash(i, 2, 199);
      const float d = std::sqrt((dx - cx) * (dx - cx) + (dy - cy) * (dy - cy)) / rad;
      const float lump = 1 - SmoothStep(0.85f, 1.0f, d);
      // The strongest lump wins instead of being summed, so alpha stays within 1 and the shade
      // comes from the same lump as the coverage.
      if (lump > a) {
        a = lump;
        shade = 0.75f + 0.25f * std::clamp(-(dy - cy) / rad, -1.0f, 1.0f);
      }
    }
    return Color{shade, shade, shade, a};
  });
  tex->wrap = TextureWrap::clamp;
  return tex;
}

// Each size appears twice and the two must agree. A 64 entry painted at 128 would deliver 65536
// bytes where 16384 are expected, and Texture::Paint would leave it white.
void RegisterBuiltInTextures() {
  constexpr TextureWrap kRepeat = TextureWrap::repeat, kClamp = TextureWrap::clamp;
  RegisterLazy("Tracks/grass", 256, kRepeat, [] { return MakeGrassTexture(256); });
  RegisterLazy("Materials/wood", 256, kRepeat, [] { return MakeWoodTexture(256); });
  RegisterLazy("Materials/metal", 256, kRepeat, [] { return MakeMetalTexture(256); });
  RegisterLazy("Materials/concrete", 256, kRepeat, [] { return MakeConcreteTexture(256); });
  RegisterLazy("Particles/soft", 64, kClamp,
               [] { return MakeParticleTexture(64, ParticleLook::soft); });
  RegisterLazy("Particles/smoke", 128, kClamp,
               [] { return MakeParticleTexture(128, ParticleLook::smoke); });
  RegisterLazy("Particles/dirt", 64, kClamp,
               [] { return MakeParticleTexture(64, ParticleLook::clumps); });
}

}  // namespace fp
