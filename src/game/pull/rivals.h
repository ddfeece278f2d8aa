#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// A rival driver of one class, as the results table names them.
struct Rival {
  std::string name;
  std::string hometown;
  std::string vehicle;
};

// The rivals of every class, by class name ("Super Farm").
struct RivalRoster {
  std::map<std::string, std::vector<Rival>, std::less<>> by_class;

  // The class's rivals; empty for a class without any.
  const std::vector<Rival>& Of(std::string_view vehicle_class) const;
};

// `count` different entries of a roster of `roster_size`, in the order drawn, fewer when the
// roster is smaller. The draw has its own generator seeded by the caller, so naming the
// rivals leaves the game's random sequence (and every pull after it) as it was.
std::vector<int> DrawRivals(int roster_size, int count, uint64_t seed);

// The text beside a distance: the driver and the vehicle, e.g. "Earl Gustafson, Corn Hollow"
// over "Red Rooster".
std::string RivalRowText(const Rival& rival);

// The row text of the player's own distance.
inline constexpr std::string_view kPlayerRowText = "YOU";

}  // namespace fp
