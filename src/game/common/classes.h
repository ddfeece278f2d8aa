#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fp {

// State of the pull that Controller publishes in pulling_status.
enum class Pull_Statuses : int32_t { idle = 0, starting = 1, pulling = 2, finished = 3 };

// One member per class name. The values are stored and key the sled's load tables, so they
// do not follow the save-game order of kVehicleClasses.
enum class Pull_Classes : int32_t {
  super_farm = 0,
  pro_stock = 1,
  super_stock = 2,
  limited_modified = 3,
  unlimited_modified = 4,
  mini_modified = 5,
  garden = 6,
  work_stock_truck = 7,
  super_stock_truck = 8,
  super_semi = 9,
  twd_truck = 10,
  super_modified_fwd_truck = 11,
};

// The two vehicle types of the garage menu.
enum class VehicleType { trucks, tractors };

struct VehicleClass {
  std::string_view name;  // class name, compared as exact case-sensitive text
  VehicleType vehicle_type;
  std::string_view folder;  // resource folder; a vehicle's model path is folder + vehicle id
  Pull_Classes pull_class;
};

// In the order in which the save game stores class points.
inline constexpr std::array<VehicleClass, 12> kVehicleClasses = {{
    {"Work Stock Truck", VehicleType::trucks, "Trucks/work_stock_truck/",
     Pull_Classes::work_stock_truck},
    {"Super Stock Truck", VehicleType::trucks, "Trucks/super_stock_truck/",
     Pull_Classes::super_stock_truck},
    {"TWD Truck", VehicleType::trucks, "Trucks/twd_truck/", Pull_Classes::twd_truck},
    // The folder keeps its short name although the class is spelled out in full.
    {"Super Modified FWD Truck", VehicleType::trucks, "Trucks/super_mod_fwd_truck/",
     Pull_Classes::super_modified_fwd_truck},
    {"Super Semi", VehicleType::trucks, "Trucks/super_semi/", Pull_Classes::super_semi},
    {"Super Farm", VehicleType::tractors, "Tractors/super_farm/", Pull_Classes::super_farm},
    {"Pro Stock", VehicleType::tractors, "Tractors/pro_stock/", Pull_Classes::pro_stock},
    {"Super Stock", VehicleType::tractors, "Tractors/super_stock/", Pull_Classes::super_stock},
    {"Limited Modified", VehicleType::tractors, "Tractors/limited_modified/",
     Pull_Classes::limited_modified},
    {"Mini Modified", VehicleType::tractors, "Tractors/mini_modified/",
     Pull_Classes::mini_modified},
    {"Unlimited Modified", VehicleType::tractors, "Tractors/unlimited_modified/",
     Pull_Classes::unlimited_modified},
    {"Garden", VehicleType::tractors, "Tractors/garden/", Pull_Classes::garden},
}};

// Lowest first; a level's index is its rank.
inline constexpr std::array<std::string_view, 5> kCompetitionLevels = {
    "County", "State", "Regional", "National", "Grand National"};

// Exact, case-sensitive match; anything else is not a class.
std::optional<Pull_Classes> PullClassFromName(std::string_view class_name);

// Empty for a value outside the twelve members (a corrupt cast), so callers need no check.
std::string_view ClassName(Pull_Classes pull_class);

// Position in kVehicleClasses (save-game order), or -1 when unknown.
int ClassIndex(std::string_view class_name);
int ClassIndex(Pull_Classes pull_class);

// Position in kCompetitionLevels, or -1 when unknown. Exact, case-sensitive match.
int LevelIndex(std::string_view level);

}  // namespace fp
