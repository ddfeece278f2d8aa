// The game's textures, painted by code the first time their pixels are used.
// Every generator tiles in both directions (noise lattices wrap at whole
// periods) and uses a fixed seed.
#include "engine/core/math.h"
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

namespace fp {
namespace {

float Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffffu) / 16777215.0f;
}

int Wrap(int i, int period) {
  const int m = i % period;
  return m < 0 ? m + period : m;
}

float Smooth(float t) {
  return t * t * t * (t * (t * 6 - 15) + 10);
}

// Value noise in [0, 1] over texture space [0, 1) that repeats every whole
// unit; `px` and `py` lattice cells across it.
float Noise(float u, float v, int px, int py, uint32_t seed) {
  const float x = u * static_cast<float>(px);
  const float y = v * static_cast<float>(py);
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const float fx = Smooth(x - static_cast<float>(x0));
  const float fy = Smooth(y - static_cast<float>(y0));
  const int xa = Wrap(x0, px), xb = Wrap(x0 + 1, px);
  const int ya = Wrap(y0, py), yb = Wrap(y0 + 1, py);
  const float a = Hash(xa, ya, seed), b = Hash(xb, ya, seed);
  const float c = Hash(xa, yb, seed), d = Hash(xb, yb, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Sum of octaves, each twice as fine and half as strong, scaled back to [0, 1].
float Fbm(float u, float v, int px, int py, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise(u, v, px << o, py << o, seed + static_cast<uint32_t>(o) * 101u);
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

float SmoothStep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

Color Scale(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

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

// Shade of a tyre's print at (u, v) of a dirt tile 4 m across: two tracks
// 0.6 m wide along v, each with chevron lug marks every 0.25 m and a berm of
// pushed-up dirt along its edges. Returns (darkening, berm, in-track).
struct TrackShade {
  float shade = 1, berm = 0, inside = 0;
};

TrackShade TyrePrint(float u, float v) {
  constexpr float kTileMetres = 4.0f;
  constexpr float kHalfWidth = 0.3f;  // m
  TrackShade out;
  for (float centre : {0.25f, 0.75f}) {
    const float dx = (u - centre) * kTileMetres;
    const float ax = std::abs(dx);
    const float inside = 1 - SmoothStep(kHalfWidth - 0.03f, kHalfWidth + 0.02f, ax);
    const float berm = SmoothStep(kHalfWidth - 0.02f, kHalfWidth + 0.04f, ax) *
                       (1 - SmoothStep(kHalfWidth + 0.05f, kHalfWidth + 0.16f, ax));
    if (inside > 0) {
      const float x = dx / kHalfWidth;
      // Chevrons: the row on each side leans back from the centre, offset by half a pitch.
      const float phase = v * 16.0f + std::abs(x) * 0.9f + (x < 0 ? 0.5f : 0.0f);
      const float f = phase - std::floor(phase);
      const float groove = SmoothStep(0.0f, 0.04f, f) * (1 - SmoothStep(0.26f, 0.30f, f));
      const float lit_edge = SmoothStep(0.28f, 0.32f, f) * (1 - SmoothStep(0.34f, 0.42f, f));
      const float lugs = std::abs(x) > 0.06f ? 1.0f : 0.0f;
      const float s = 1 - lugs * (0.26f * groove - 0.12f * lit_edge);
      out.shade = std::min(out.shade, 1 - inside * (1 - s * 0.92f));
    }
    out.berm = std::max(out.berm, berm);
    out.inside = std::max(out.inside, inside);
  }
  return out;
}

}  // namespace

namespace {

// The noise under every dirt look, computed once per size: the three moisture
// looks share it, so they differ only in colour and wetness, as the same lane would.
struct DirtNoise {
  int size = 0;
  std::vector<float> blotch, grain, pebble, clod;
};

const DirtNoise& DirtNoiseFor(int size) {
  static std::mutex mutex;
  static DirtNoise noise;
  std::lock_guard lock(mutex);
  if (noise.size == size) return noise;
  noise.size = size;
  const size_t n = static_cast<size_t>(size) * size;
  noise.blotch.resize(n);
  noise.grain.resize(n);
  noise.pebble.resize(n);
  noise.clod.resize(n);
  const float inv = 1.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) * inv,
                  v = (static_cast<float>(y) + 0.5f) * inv;
      const size_t i = static_cast<size_t>(y) * size + x;
      noise.blotch[i] = Fbm(u, v, 4, 4, 5, 11);
      noise.grain[i] = Fbm(u, v, 48, 48, 3, 23);
      noise.pebble[i] = SmoothStep(0.80f, 0.86f, Noise(u, v, 112, 112, 37));
      noise.clod[i] = SmoothStep(0.74f, 0.80f, Noise(u, v, 40, 40, 41));
    }
  }
  return noise;
}

}  // namespace

std::shared_ptr<Texture> MakeDirtTexture(DirtMoisture moisture, int size, bool tracks) {
  struct Look {
    Color base, track_tint;
    float grain, berm_light;
  };
  const Look look = moisture == DirtMoisture::dry
                        ? Look{{0.64f, 0.52f, 0.38f, 1}, {0.92f, 0.90f, 0.88f, 1}, 0.30f, 0.14f}
                    : moisture == DirtMoisture::damp
                        ? Look{{0.46f, 0.33f, 0.22f, 1}, {0.86f, 0.84f, 0.82f, 1}, 0.24f, 0.10f}
                        : Look{{0.30f, 0.21f, 0.14f, 1}, {0.72f, 0.74f, 0.78f, 1}, 0.18f, 0.06f};
  const char* name = !tracks                          ? "Tracks/dirt_plain"
                     : moisture == DirtMoisture::dry  ? "Tracks/dirt_dry"
                     : moisture == DirtMoisture::damp ? "Tracks/dirt_damp"
                                                      : "Tracks/dirt_wet";
  const DirtNoise& noise = DirtNoiseFor(size);
  auto tex = std::make_shared<Texture>(size, size);
  tex->name = name;
  const float inv = 1.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) * inv,
                  v = (static_cast<float>(y) + 0.5f) * inv;
      const size_t i = static_cast<size_t>(y) * size + x;
      const TrackShade print = tracks ? TyrePrint(u, v) : TrackShade{};
      // Packed dirt in the tracks loses its grain; loose dirt keeps it.
      const float g = 1 + look.grain * (noise.grain[i] - 0.5f) * (1 - 0.6f * print.inside);
      Color c = Scale(look.base, (0.80f + 0.40f * noise.blotch[i]) * g);
      c = Mix(c, Scale(look.base, 1.25f), noise.pebble[i] * 0.6f * (1 - print.inside));
      c = Mix(c, Scale(look.base, 0.78f), noise.clod[i] * 0.35f * (1 - print.inside));
      c = Mix(c,
              Color{c.r * look.track_tint.r, c.g * look.track_tint.g, c.b * look.track_tint.b, 1},
              print.inside);
      c = Scale(c, print.shade * (1 + look.berm_light * print.berm));
      c.a = 1;
      tex->SetPixel(x, y, c);
    }
  }
  return tex;
}

std::shared_ptr<Texture> MakeGrassTexture(int size) {
  return Paint("Tracks/grass", size, [](float u, float v) {
    const float patch = Fbm(u, v, 3, 3, 4, 51);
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
    const float pv = v * kPlanks;
    const int plank = static_cast<int>(pv);
    const float in_plank = pv - static_cast<float>(plank);
    const float tone = Hash(plank, 0, 71);
    const float grain = Noise(u + tone, v, 3, 96, 73) * 0.6f + Fbm(u, v, 6, 64, 3, 79) * 0.4f;
    const float rings = 0.5f + 0.5f * std::sin((in_plank * 9 + grain * 5 + tone * 7) * kPi);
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

std::shared_ptr<Texture> MakeCrowdTexture(int size) {
  // Eight rows of sixteen seats; about one seat in six is empty.
  constexpr int kRows = 8, kSeats = 16;
  return Paint("Materials/crowd", size, [](float u, float v) {
    const float rv = v * kRows, su = u * kSeats;
    const int row = static_cast<int>(rv), seat = static_cast<int>(su);
    const float y = rv - static_cast<float>(row);  // 0 at the row's bottom (the bench)
    const float x = su - static_cast<float>(seat) - 0.5f;
    Color bench = y < 0.16f ? Color{0.62f, 0.64f, 0.68f, 1} : Color{0.16f, 0.15f, 0.15f, 1};
    if (y < 0.16f && y > 0.13f) bench = Scale(bench, 0.6f);
    const float jitter = (Hash(seat, row, 151) - 0.5f) * 0.18f;
    const bool empty = Hash(seat, row, 157) < 0.17f;
    if (empty) return bench;
    const float h = Hash(seat, row, 163);
    const Color shirts[] = {{0.75f, 0.12f, 0.10f, 1}, {0.12f, 0.25f, 0.60f, 1},
                            {0.90f, 0.80f, 0.20f, 1}, {0.15f, 0.45f, 0.20f, 1},
                            {0.85f, 0.85f, 0.82f, 1}, {0.20f, 0.20f, 0.22f, 1},
                            {0.90f, 0.45f, 0.12f, 1}, {0.45f, 0.30f, 0.55f, 1}};
    const Color skins[] = {{0.92f, 0.74f, 0.60f, 1},
                           {0.78f, 0.56f, 0.40f, 1},
                           {0.50f, 0.34f, 0.24f, 1},
                           {0.96f, 0.82f, 0.70f, 1}};
    const Color shirt = shirts[static_cast<int>(h * 8) % 8];
    const Color skin = skins[static_cast<int>(Hash(seat, row, 167) * 4) % 4];
    const float bx = x - jitter;
    // Shoulders and body: a rounded block from the bench up; head above it.
    const float body = (1 - SmoothStep(0.28f, 0.33f, std::abs(bx))) *
                       (1 - SmoothStep(0.58f, 0.62f, y)) * SmoothStep(0.10f, 0.14f, y);
    const float hx = bx, hy = y - 0.72f;
    const float head = 1 - SmoothStep(0.13f, 0.16f, std::sqrt(hx * hx * 1.3f + hy * hy));
    const float hair =
        head * SmoothStep(0.74f, 0.80f, y) * (Hash(seat, row, 173) < 0.5f ? 1.0f : 0.0f);
    const bool cap = Hash(seat, row, 179) < 0.3f;
    Color c = Mix(bench, Scale(shirt, 0.85f + 0.3f * y), body);
    c = Mix(c, skin, head);
    c = Mix(c, cap ? shirts[(static_cast<int>(h * 8) + 3) % 8] : Color{0.18f, 0.12f, 0.08f, 1},
            hair);
    return c;
  });
}

std::shared_ptr<Texture> MakeParticleTexture(int size, ParticleLook look) {
  const char* name = look == ParticleLook::soft    ? "Particles/soft"
                     : look == ParticleLook::smoke ? "Particles/smoke"
                                                   : "Particles/dirt";
  auto tex = Paint(name, size, [look](float u, float v) {
    const float dx = u * 2 - 1, dy = v * 2 - 1;
    const float r2 = dx * dx + dy * dy;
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
    for (int i = 0; i < 5; ++i) {
      const float cx = (Hash(i, 0, 199) - 0.5f) * 1.0f, cy = (Hash(i, 1, 199) - 0.5f) * 1.0f;
      const float rad = 0.18f + 0.22f * Hash(i, 2, 199);
      const float d = std::sqrt((dx - cx) * (dx - cx) + (dy - cy) * (dy - cy)) / rad;
      const float lump = 1 - SmoothStep(0.85f, 1.0f, d);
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

namespace {

// A texture of `size` square whose pixels `make` paints the first time they are
// used; the name and sampling settings are those `make` gives, known up front.
template <typename Make>
void RegisterLazy(const char* name, int size, TextureWrap wrap, Make make) {
  auto tex = std::make_shared<Texture>(size, size, [make] {
    std::shared_ptr<Texture> painted = make();
    return std::move(painted->pixels());
  });
  tex->name = name;
  tex->wrap = wrap;
  Textures::Register(name, std::move(tex));
}

}  // namespace

void RegisterBuiltInTextures() {
  constexpr TextureWrap kRepeat = TextureWrap::repeat, kClamp = TextureWrap::clamp;
  RegisterLazy("Tracks/dirt_dry", 512, kRepeat,
               [] { return MakeDirtTexture(DirtMoisture::dry, 512); });
  RegisterLazy("Tracks/dirt_damp", 512, kRepeat,
               [] { return MakeDirtTexture(DirtMoisture::damp, 512); });
  RegisterLazy("Tracks/dirt_wet", 512, kRepeat,
               [] { return MakeDirtTexture(DirtMoisture::wet, 512); });
  RegisterLazy("Tracks/dirt_plain", 512, kRepeat,
               [] { return MakeDirtTexture(DirtMoisture::dry, 512, false); });
  RegisterLazy("Tracks/grass", 256, kRepeat, [] { return MakeGrassTexture(256); });
  RegisterLazy("Materials/wood", 256, kRepeat, [] { return MakeWoodTexture(256); });
  RegisterLazy("Materials/metal", 256, kRepeat, [] { return MakeMetalTexture(256); });
  RegisterLazy("Materials/concrete", 256, kRepeat, [] { return MakeConcreteTexture(256); });
  RegisterLazy("Materials/crowd", 512, kRepeat, [] { return MakeCrowdTexture(512); });
  RegisterLazy("Particles/soft", 64, kClamp,
               [] { return MakeParticleTexture(64, ParticleLook::soft); });
  RegisterLazy("Particles/smoke", 128, kClamp,
               [] { return MakeParticleTexture(128, ParticleLook::smoke); });
  RegisterLazy("Particles/dirt", 64, kClamp,
               [] { return MakeParticleTexture(64, ParticleLook::clumps); });
}

}  // namespace fp
