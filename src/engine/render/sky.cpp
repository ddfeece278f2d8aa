/*
 * Keeps two lists: the presets, and the working list that lookups read. The working list starts as
 * a copy of the presets, grows through Add, and is copied afresh by Reset and SetPresets. Neither
 * list is left empty, which the clamping in Get and the fallback in Pick rely on. There is no
 * locking.
 */
#include "engine/render/sky.h"

#include <algorithm>
#include <utility>

namespace fp {
namespace {

// What a scene sees before a game gives its skies: one day sky of the struct's own figures,
// so an index always names a sky.
std::vector<SkyMaterial> Fallback() {
  SkyMaterial sky;
  sky.name = "Default";
  return {sky};
}

std::vector<SkyMaterial>& Presets() {
  static std::vector<SkyMaterial> presets = Fallback();
  return presets;
}

std::vector<SkyMaterial>& All() {
  static std::vector<SkyMaterial> skies = Presets();
  return skies;
}

std::vector<int> IndicesWhere(bool night) {
  std::vector<int> out;
  for (int i = 0; i < static_cast<int>(All().size()); ++i)
    if (All()[static_cast<size_t>(i)].night == night) out.push_back(i);
  return out;
}

// The second modulo brings negative positions into range: with three entries, -1 becomes 2. With
// no sky of the kind asked for, it falls back to index 0.
int Pick(const std::vector<int>& indices, int i) {
  if (indices.empty()) return 0;
  const int n = static_cast<int>(indices.size());
  return indices[static_cast<size_t>(((i % n) + n) % n)];
}

}  // namespace

int Skies::Count() {
  return static_cast<int>(All().size());
}

// The reference points into the working list, so Add, Reset or SetPresets can invalidate it.
const SkyMaterial& Skies::Get(int index) {
  return All()[static_cast<size_t>(std::clamp(index, 0, Count() - 1))];
}

int Skies::Add(SkyMaterial sky) {
  All().push_back(std::move(sky));
  return Count() - 1;
}

int Skies::IndexOf(std::string_view name) {
  for (int i = 0; i < Count(); ++i)
    if (All()[static_cast<size_t>(i)].name == name) return i;
  return -1;
}

int Skies::Day(int i) {
  return Pick(IndicesWhere(false), i);
}
int Skies::Night(int i) {
  return Pick(IndicesWhere(true), i);
}
int Skies::dayCount() {
  return static_cast<int>(IndicesWhere(false).size());
}
int Skies::nightCount() {
  return static_cast<int>(IndicesWhere(true).size());
}

void Skies::SetPresets(std::vector<SkyMaterial> presets) {
  Presets() = presets.empty() ? Fallback() : std::move(presets);
  All() = Presets();
}

void Skies::Reset() {
  All() = Presets();
}

}  // namespace fp
