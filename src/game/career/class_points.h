#pragma once

#include "game/common/classes.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace fp {

// The stored class-points keys, class name followed by "_points", in the save game's order.
// These exact texts are the stored keys of every installation, spaces included.
inline constexpr std::array<std::string_view, 12> kClassPointsKeys = {
    "Work Stock Truck_points",   "Super Stock Truck_points",
    "TWD Truck_points",          "Super Modified FWD Truck_points",
    "Super Semi_points",         "Super Farm_points",
    "Pro Stock_points",          "Super Stock_points",
    "Limited Modified_points",   "Mini Modified_points",
    "Unlimited Modified_points", "Garden_points",
};

// The key under which the pull adds the points of `class_name`.
inline std::string ClassPointsKey(std::string_view class_name) {
  return std::string(class_name) + "_points";
}

namespace class_points_detail {
constexpr bool KeysFollowTheClasses() {
  for (std::size_t i = 0; i < kClassPointsKeys.size(); ++i) {
    const std::string_view key = kClassPointsKeys[i];
    const std::string_view name = kVehicleClasses[i].name;
    if (key.substr(0, name.size()) != name || key.substr(name.size()) != "_points") return false;
  }
  return true;
}
}  // namespace class_points_detail

static_assert(kClassPointsKeys.size() == kVehicleClasses.size() &&
                  class_points_detail::KeysFollowTheClasses(),
              "a class-points key is its class name and \"_points\", in the classes' order");

}  // namespace fp
