// The game's own textures: the lane's dirt with the prints of pulling tyres, and the crowd
// in the stands. Both tile in both directions and use fixed seeds.
#include "content/track_textures.h"

#include "engine/render/texture_painting.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace fp {

using namespace paint;

namespace {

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

void RegisterTrackTextures() {
  Textures::AddProvider("track textures", [] {
    constexpr TextureWrap kRepeat = TextureWrap::repeat;
    RegisterLazy("Tracks/dirt_dry", 512, kRepeat,
                 [] { return MakeDirtTexture(DirtMoisture::dry, 512); });
    RegisterLazy("Tracks/dirt_damp", 512, kRepeat,
                 [] { return MakeDirtTexture(DirtMoisture::damp, 512); });
    RegisterLazy("Tracks/dirt_wet", 512, kRepeat,
                 [] { return MakeDirtTexture(DirtMoisture::wet, 512); });
    RegisterLazy("Tracks/dirt_plain", 512, kRepeat,
                 [] { return MakeDirtTexture(DirtMoisture::dry, 512, false); });
    RegisterLazy("Materials/crowd", 512, kRepeat, [] { return MakeCrowdTexture(512); });
  });
}

}  // namespace fp
