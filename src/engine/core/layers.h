#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace fp {

// The 32 named layers of the game. Layers 0-5 carry the engine's own names;
// the game names the rest (Define) before its scenes load.
class Layers {
 public:
  static constexpr int kCount = 32;
  static void Define(int index, std::string name);
  static int NameToLayer(std::string_view name);  // -1 when no layer has that name
  static const std::string& LayerToName(int index);
  // A bit mask of the named layers; unknown names add nothing.
  static uint32_t GetMask(std::initializer_list<std::string_view> names);
  static void Reset();
};

inline constexpr uint32_t kAllLayers = 0xffffffffu;

}  // namespace fp
