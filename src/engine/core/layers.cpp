/*
 * Keeps one process-wide table of layer names and converts between names, indices and bit masks,
 * refusing indices outside the table.
 */
#include "engine/core/layers.h"

#include <array>

namespace fp {
namespace {

// A local static, so the table exists by the time engine_layers_init below fills it during static
// initialization.
std::array<std::string, Layers::kCount>& Names() {
  static std::array<std::string, Layers::kCount> names;
  return names;
}

void DefineEngineLayers() {
  auto& n = Names();
  n.fill("");
  n[0] = "Default";
  n[1] = "TransparentFX";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
}

struct EngineLayersInit {
  EngineLayersInit() { DefineEngineLayers(); }
} engine_layers_init;

}  // namespace

void Layers::Define(int index, std::string name) {
  if (index < 0 || index >= kCount) return;
  Names()[index] = std::move(name);
}

int Layers::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  for (int i = 0; i < kCount; ++i)
    if (Names()[i] == name) return i;
  return -1;
}

const std::string& Layers::LayerToName(int index) {
  static const std::string empty;
  if (index < 0 || index >= kCount) return empty;
  return Names()[index];
}

// Each known name sets the bit of its index: "Default" and "UI" give 1 | 32 = 33.
uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (std::string_view name : names)
    if (int layer = NameToLayer(name); layer >= 0) mask |= 1u << layer;
  return mask;
}

void Layers::Reset() {
  DefineEngineLayers();
}

}  // namespace fp
