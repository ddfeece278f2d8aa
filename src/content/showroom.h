#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

struct VehicleDescription;

// Vehicles the garage offers for show only ("Powerplant"): no save-game record, no pull, but
// a model of their own on the turntable. Each is the catalogue file of a vehicle marked
// on_show_only (data/vehicles/<class folder>/<id>.toml), naming the registered vehicle whose
// chassis it stands on (`based_on`) and its own [model] table; it is registered as the resource
// kShowroomFolder + id (see game/career/showroom.h).
struct ShowroomRegistration {
  std::vector<std::string> registered;  // resource paths
  std::vector<std::string> problems;    // one line per problem, "<file>: <key>: expected ..."
};

// Reads every file under `showroom_dir` and registers the valid ones. Needs the catalogue's
// vehicles registered first (RegisterVehicles), since each show vehicle borrows a chassis.
ShowroomRegistration RegisterShowroomFrom(const std::filesystem::path& showroom_dir);

// The same with the catalogue's vehicles on show only; read once per run.
void RegisterShowroom();

// The description a show vehicle's model is built from, by id; null when there is none.
std::shared_ptr<const VehicleDescription> ShowroomDescription(std::string_view id);

}  // namespace fp
