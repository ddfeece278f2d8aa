#pragma once

#include "engine/core/math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

enum class TextureWrap { repeat, clamp };

// An RGBA8 image in memory. Colour textures hold sRGB values and are read back
// as linear light when drawn; `srgb` false marks data such as masks.
class Texture {
 public:
  Texture(int width, int height);
  // A texture whose pixels `paint` makes the first time anything reads or writes
  // them (an upload, a test, GetPixel): headless runs never pay for them. `paint`
  // returns width * height RGBA8 pixels; anything else leaves the image white.
  using Painter = std::function<std::vector<uint8_t>()>;
  Texture(int width, int height, Painter paint);
  std::string name;
  bool srgb = true;
  TextureWrap wrap = TextureWrap::repeat;
  bool mipmaps = true;

  int width() const { return width_; }
  int height() const { return height_; }
  std::vector<uint8_t>& pixels() {
    EnsurePixels();
    return pixels_;
  }
  const std::vector<uint8_t>& pixels() const {
    EnsurePixels();
    return pixels_;
  }
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  // Mean colour of the whole image; tests and tools read it.
  Color Average() const;

  // Identity for the GPU's cache; Apply() after editing pixels makes the GPU copy follow.
  uint64_t id() const { return id_; }
  uint32_t version() const { return version_; }
  void Apply() { ++version_; }

 private:
  void EnsurePixels() const {
    if (paint_pending_) std::call_once(painted_, [this] { Paint(); });
  }
  void Paint() const;

  int width_, height_;
  // Made on first use when a painter is given; mutable so const readers can make them.
  mutable std::vector<uint8_t> pixels_;
  mutable Painter paint_;
  mutable std::once_flag painted_;
  bool paint_pending_ = false;  // set once, in the constructor
  uint64_t id_;
  uint32_t version_ = 1;
};

using TextureRef = std::shared_ptr<const Texture>;

// Textures by name ("Materials/wood", "Particles/smoke"). The procedural textures (the
// built-in ones and those of the providers) are registered the first time any name is
// looked up and painted the first time their pixels are used.
class Textures {
 public:
  // The texture of that name, or nullptr (logged once per name) when there is none.
  static TextureRef Find(std::string_view name);
  static bool Has(std::string_view name);
  static void Register(std::string name, TextureRef texture);
  static std::vector<std::string> Names();
  // Forgets every texture, built-in ones included (they are made again on the next Find).
  static void Reset();
  // Adds textures of the game's own: `register_textures` runs with the built-in ones, on the
  // first look-up and again after every Reset. A second provider of the same key replaces
  // the first.
  static void AddProvider(std::string key, std::function<void()> register_textures);
};

// The built-in textures, each made from a fixed seed so every run looks the same.
std::shared_ptr<Texture> MakeGrassTexture(int size);
std::shared_ptr<Texture> MakeWoodTexture(int size);
std::shared_ptr<Texture> MakeMetalTexture(int size);
std::shared_ptr<Texture> MakeConcreteTexture(int size);
enum class ParticleLook { soft, smoke, clumps };
std::shared_ptr<Texture> MakeParticleTexture(int size, ParticleLook look);
// Registers all of the above under their names, each painted on first use of its
// pixels; Textures::Find calls it when needed.
void RegisterBuiltInTextures();

}  // namespace fp
