#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

class GameObject;
class Scene;
struct VehicleDescription;

// Reads and checks the description of every catalogue vehicle that has a model
// folder (data/vehicles/<folder><id>.toml) and registers each valid one as the
// resource "<folder><id>", which builds the vehicle named by its id. A broken or
// missing description is logged ("<file>: <key>: expected ...") and its vehicle
// is left out, so the pull set-up finds no resource for it. The files are read
// once per run; a later call registers the same vehicles again.
void RegisterVehicles();

// What the last reading of the descriptions found.
struct VehicleRegistration {
  std::vector<std::string> registered;  // resource paths
  std::vector<std::string> problems;    // one line per problem
};
const VehicleRegistration& RegisteredVehicles();

// The checked description of a registered vehicle, by id; null when it has none.
std::shared_ptr<const VehicleDescription> RegisteredDescription(std::string_view id);

// Reads the descriptions under `vehicles_dir` (<folder><id>.toml) afresh and
// registers the valid ones, as RegisterVehicles does with the game's own folder.
VehicleRegistration RegisterVehiclesFrom(const std::filesystem::path& vehicles_dir);

// Builds the complete vehicle of a checked description in `scene`: body, axles and
// wheels, engine and gearbox, driver input, pull behaviour, wheelie frame, sound,
// exhausts, driver and chain, then its model and its cameras and dashboard.
GameObject* BuildVehicle(Scene& scene, const VehicleDescription& description);

}  // namespace fp
