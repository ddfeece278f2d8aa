/*
 * Finds templates by path, first among the stored ones and then by asking the providers in turn
 * until one answers. That answer is stored like a registered template, so later loads of the path
 * skip the providers.
 */
#include "engine/core/resources.h"

#include "engine/core/log.h"

#include <map>
#include <vector>

namespace fp {
namespace {

// std::map keeps its entries in place, so a pointer from Load outlives later insertions and ends
// with Reset.
struct ResourcesState {
  std::map<std::string, Template, std::less<>> templates;
  std::vector<Resources::Provider> providers;
};

ResourcesState& State() {
  static ResourcesState state;
  return state;
}

}  // namespace

void Resources::Register(std::string path, std::function<GameObject*(Scene&)> build) {
  Template t{path, std::move(build)};
  State().templates.insert_or_assign(std::move(path), std::move(t));
}

void Resources::AddProvider(Provider provider) {
  State().providers.push_back(std::move(provider));
}

const Template* Resources::Load(std::string_view path) {
  auto& s = State();
  if (auto it = s.templates.find(path); it != s.templates.end()) return &it->second;
  for (const Provider& provider : s.providers) {
    Template t;
    if (provider(path, t)) {
      t.path = std::string(path);
      auto [it, inserted] = s.templates.insert_or_assign(std::string(path), std::move(t));
      return &it->second;
    }
  }
  Log::Warning("Resources: nothing at '" + std::string(path) + "'");
  return nullptr;
}

bool Resources::Exists(std::string_view path) {
  auto& s = State();
  if (s.templates.contains(path)) return true;
  // A scratch result: a provider's answer here is dropped, not stored.
  Template t;
  for (const Provider& provider : s.providers)
    if (provider(path, t)) return true;
  return false;
}

void Resources::Reset() {
  State().templates.clear();
  State().providers.clear();
}

}  // namespace fp
