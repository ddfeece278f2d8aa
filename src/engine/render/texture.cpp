/*
 * Stores images and the shared table that finds them by name. A lookup first makes sure the
 * built-in and provider textures are registered, then searches under the mutex. A texture with a
 * painter holds no pixels until an accessor goes through EnsurePixels, which runs Paint once. The
 * mutex covers the table, not edits to pixels.
 */
#include "engine/render/texture.h"

#include "engine/core/log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace fp {
namespace {

// Counting starts at 1, so 0 is not given to any texture.
uint64_t NextTextureId() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

struct Library {
  std::mutex mutex;
  std::map<std::string, TextureRef, std::less<>> textures;
  std::set<std::string, std::less<>> reported_missing;
  bool built_ins = false;
  std::map<std::string, std::function<void()>, std::less<>> providers;  // kept over Reset
};

Library& Lib() {
  static Library library;
  return library;
}

// The flag is set before anything registers, so a provider that looks up a name returns here at
// once instead of recursing. Registration takes the same non-recursive mutex, so the providers are
// copied out and run with it released. They run after the built-ins, in key order, and can replace
// a built-in by using its name.
void EnsureBuiltIns() {
  {
    std::lock_guard lock(Lib().mutex);
    if (Lib().built_ins) return;
    Lib().built_ins = true;
  }
  RegisterBuiltInTextures();
  std::vector<std::function<void()>> providers;
  {
    std::lock_guard lock(Lib().mutex);
    for (const auto& [key, provide] : Lib().providers) providers.push_back(provide);
  }
  for (const auto& provide : providers) provide();
}

}  // namespace

Texture::Texture(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<size_t>(width_) * height_ * 4, 255),
      id_(NextTextureId()) {}

Texture::Texture(int width, int height, Painter paint)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      paint_(std::move(paint)),
      paint_pending_(true),
      id_(NextTextureId()) {}

// Runs inside call_once, so it must use pixels_ directly; going through pixels() would enter the
// same call_once again. Clearing the painter afterwards frees whatever it captured.
void Texture::Paint() const {
  const size_t size = static_cast<size_t>(width_) * height_ * 4;
  if (paint_) {
    std::vector<uint8_t> painted = paint_();
    paint_ = nullptr;
    if (painted.size() == size) {
      pixels_ = std::move(painted);
      return;
    }
    Log::Warning("texture '" + name + "' painted " + std::to_string(painted.size()) +
                 " bytes, not " + std::to_string(size));
  }
  if (pixels_.size() != size) pixels_.assign(size, 255);
}

Color Texture::GetPixel(int x, int y) const {
  EnsurePixels();
  // Reads outside the image take the nearest edge pixel, whereas SetPixel ignores writes outside
  // it.
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
  EnsurePixels();
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  const auto byte = [](float v) {
    // Rounds to nearest, so 0.5 becomes 127.5 and is stored as 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  p[0] = byte(c.r);
  p[1] = byte(c.g);
  p[2] = byte(c.b);
  p[3] = byte(c.a);
}

// Averages the stored bytes without converting them to linear light: one black and one white pixel
// give 0.5.
Color Texture::Average() const {
  EnsurePixels();
  double sum[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < pixels_.size(); i += 4)
    for (int k = 0; k < 4; ++k) sum[k] += pixels_[i + static_cast<size_t>(k)];
  const double n = static_cast<double>(pixels_.size() / 4) * 255.0;
  return {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
          static_cast<float>(sum[2] / n), static_cast<float>(sum[3] / n)};
}

TextureRef Textures::Find(std::string_view name) {
  EnsureBuiltIns();
  std::lock_guard lock(Lib().mutex);
  if (auto it = Lib().textures.find(name); it != Lib().textures.end()) return it->second;
  if (Lib().reported_missing.insert(std::string(name)).second)
    Log::Warning("no texture named '" + std::string(name) + "'");
  return nullptr;
}

bool Textures::Has(std::string_view name) {
  EnsureBuiltIns();
  std::lock_guard lock(Lib().mutex);
  return Lib().textures.find(name) != Lib().textures.end();
}

// A later registration replaces an earlier one, while holders of the old texture keep it alive.
// This does not trigger the built-ins, so a built-in's name registered before the first lookup is
// overwritten by that lookup.
void Textures::Register(std::string name, TextureRef texture) {
  std::lock_guard lock(Lib().mutex);
  Lib().textures[std::move(name)] = std::move(texture);
}

std::vector<std::string> Textures::Names() {
  EnsureBuiltIns();
  std::lock_guard lock(Lib().mutex);
  std::vector<std::string> names;
  for (const auto& [name, texture] : Lib().textures) names.push_back(name);
  return names;
}

void Textures::AddProvider(std::string key, std::function<void()> register_textures) {
  bool registered_now = false;
  {
    std::lock_guard lock(Lib().mutex);
    // Copied, not moved, because the function may still be called below, after the lock is
    // released so that it can register.
    Lib().providers[std::move(key)] = register_textures;
    registered_now = Lib().built_ins;
  }
  // Built-ins already made: add this provider's textures at once rather than at the next Reset.
  if (registered_now) register_textures();
}

void Textures::Reset() {
  std::lock_guard lock(Lib().mutex);
  Lib().textures.clear();
  Lib().reported_missing.clear();
  Lib().built_ins = false;
}

}  // namespace fp
