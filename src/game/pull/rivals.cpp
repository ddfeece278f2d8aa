#include "game/pull/rivals.h"

#include "engine/core/random.h"

#include <algorithm>
#include <numeric>

namespace fp {

const std::vector<Rival>& RivalRoster::Of(std::string_view vehicle_class) const {
  static const std::vector<Rival> kNone;
  const auto found = by_class.find(vehicle_class);
  return found == by_class.end() ? kNone : found->second;
}

// A partial Fisher-Yates shuffle: each of the first `count` places takes one of the
// entries not yet drawn.
std::vector<int> DrawRivals(int roster_size, int count) {
  std::vector<int> order(static_cast<size_t>(std::max(roster_size, 0)));
  std::iota(order.begin(), order.end(), 0);
  const int n = std::clamp(count, 0, roster_size);
  for (int i = 0; i < n; ++i) {
    const int pick = Random::Range(i, roster_size);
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
