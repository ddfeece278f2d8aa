#include "game/pull/rivals.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace fp {

const std::vector<Rival>& RivalRoster::Of(std::string_view vehicle_class) const {
  static const std::vector<Rival> kNone;
  const auto found = by_class.find(vehicle_class);
  return found == by_class.end() ? kNone : found->second;
}

// A partial Fisher-Yates shuffle: each of the first `count` places takes one of the
// entries not yet drawn, from a splitmix64 sequence of its own.
std::vector<int> DrawRivals(int roster_size, int count, uint64_t seed) {
  std::vector<int> order(static_cast<size_t>(std::max(roster_size, 0)));
  std::iota(order.begin(), order.end(), 0);
  const int n = std::clamp(count, 0, roster_size);
  uint64_t state = seed;
  const auto next = [&state] {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  };
  for (int i = 0; i < n; ++i) {
    const int pick = i + static_cast<int>(next() % static_cast<uint64_t>(roster_size - i));
    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(pick)]);
  }
  order.resize(static_cast<size_t>(n));
  return order;
}

std::string RivalRowText(const Rival& rival) {
  std::string text = rival.name;
  if (!rival.hometown.empty()) text += ", " + rival.hometown;
  if (!rival.vehicle.empty()) text += "\n" + rival.vehicle;
  return text;
}

}  // namespace fp
