#pragma once

// The vehicle catalogue: every class tab of the garage and every vehicle, read at start from
// data/vehicles/. The order file (order.toml) lists the classes in the order of their tabs and
// each class's vehicles in the order of its list; each vehicle's own file
// (<class folder><id>.toml) gives its name, its forced induction and its fuel; its class is
// the one the order file lists it under (a file that says one must agree). Nothing in the
// code names a vehicle: the garage's buttons, markers and operations, the save-game records,
// the cloud keys and the pit vehicles are all built from this.

#include "game/common/classes.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// One vehicle of the catalogue.
struct CatalogueVehicle {
  std::string id;            // vehicle id, case-sensitive; also its save-game and cloud key
  std::string display_name;  // the name the garage shows
  std::string class_name;    // one of kVehicleClasses; its price and points are the class's
  // Model folder ("Trucks/super_semi/"); empty for a vehicle that is only on show: it is
  // listed and shown in its class, but has no description to build, so it has no save-game
  // record and can be neither bought nor pulled.
  std::string folder;
  bool has_turbo = false;
  bool has_supercharger = false;
  std::string fuel;  // "diesel", "alcohol" or "turbine"
  std::filesystem::path file;

  bool on_show_only() const { return folder.empty(); }
  bool forced_induction() const { return has_turbo || has_supercharger; }
};

// One class of the garage: its tab and its vehicles.
struct CatalogueClass {
  std::string name;  // one of kVehicleClasses
  VehicleType vehicle_type = VehicleType::trucks;
  std::string tab_label;              // the tab's text; empty for a class without a tab
  std::string toggle;                 // the tab's object name, which a return from a pull clicks
  std::string select;                 // the operation that chooses the class ("SelectClassGarden")
  std::vector<std::string> vehicles;  // ids, in the order of the class's list

  bool has_tab() const { return !toggle.empty(); }
};

class VehicleCatalogue {
 public:
  std::vector<CatalogueClass> classes;     // in tab order
  std::vector<CatalogueVehicle> vehicles;  // class by class, each class's in list order
  std::string display;  // the vehicle on the garage's turntable for a player who owns none

  const CatalogueVehicle* Find(std::string_view id) const;
  const CatalogueClass* FindClass(std::string_view class_name) const;
  // The vehicles of one class, in list order.
  std::vector<const CatalogueVehicle*> Of(std::string_view class_name) const;

  // The game's catalogue, read from the content folder's "vehicles" at the first call. A
  // catalogue that cannot be read is logged line by line and leaves the game without vehicles;
  // CurrentProblems() then holds the lines.
  static const VehicleCatalogue& Current();
  static const std::vector<std::string>& CurrentProblems();
  // Replaces the game's catalogue (tests, tools reading another data folder).
  static void SetCurrent(VehicleCatalogue catalogue);
  // Forgets the current catalogue; the next Current() reads the content folder again.
  static void Reset();
};

// The catalogue of `vehicles_dir` and, when it cannot be used, the reasons: one line per fault,
// each starting with the file it is in (".../order.toml: class 3: ...", ".../MM_v8.toml: missing").
struct CatalogueLoad {
  VehicleCatalogue catalogue;
  std::vector<std::string> problems;
  bool ok() const { return problems.empty(); }
};
CatalogueLoad LoadVehicleCatalogue(const std::filesystem::path& vehicles_dir);

// The order file's name inside the vehicles folder.
inline constexpr std::string_view kVehicleOrderFile = "order.toml";

}  // namespace fp
