/*
 * Builds show vehicles by laying a name and a model of their own over a copy of a registered
 * vehicle's description, then registers a builder for each under kShowroomFolder. ReadShowroom
 * does the reading and gathers problems, and Register hands the results to Resources.
 * RegisterShowroom keeps its results in a shared state that ShowroomDescription searches, while
 * RegisterShowroomFrom works on a local one. The borrowed vehicles must be registered before
 * either runs.
 */
#include "content/showroom.h"

#include "content/vehicle_builder.h"
#include "content/vehicle_description.h"
#include "content/vehicle_model.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "game/career/showroom.h"
#include "game/common/vehicle_catalogue.h"

#include <toml++/toml.h>

#include <algorithm>
#include <optional>
#include <system_error>

namespace fp {
namespace {

// A show vehicle's file is also its catalogue entry, which adds the name, class, forced
// induction and fuel the garage lists it with.
constexpr std::string_view kKeys[] = {"id",           "based_on", "model",  "name",
                                      "on_show_only", "class",    "engine", "boost"};

struct Showroom {
  // Set as soon as reading starts, so files with problems are not read and logged again on a later
  // call.
  bool read = false;
  ShowroomRegistration result;
  std::vector<std::shared_ptr<const VehicleDescription>> descriptions;
};

Showroom& State() {
  static Showroom showroom;
  return showroom;
}

// One show vehicle: its own id, name and model on the borrowed chassis.
std::optional<VehicleDescription> ReadShowVehicle(const std::filesystem::path& path,
                                                  std::vector<std::string>& problems) {
  const std::string file = path.string();
  toml::table table;
  try {
    table = toml::parse_file(file);
  } catch (const toml::parse_error& error) {
    problems.push_back(file + ": not readable as TOML: " + std::string(error.description()) +
                       " (line " + std::to_string(error.source().begin.line) + ")");
    return std::nullopt;
  }
  // Compared at the end to see whether this file added problems. The checks do not stop at the
  // first one, so a single run names them all.
  const size_t before = problems.size();
  for (const auto& [key, value] : table) {
    (void)value;
    if (std::find(std::begin(kKeys), std::end(kKeys), key.str()) == std::end(kKeys))
      problems.push_back(file + ": " + std::string(key.str()) + ": unknown key");
  }
  // A missing id becomes an empty string and fails the comparison: Powerplant.toml must hold id =
  // "Powerplant".
  const std::string id = table["id"].value_or(std::string());
  if (id != path.stem().string())
    problems.push_back(file + ": id: expected \"" + path.stem().string() + "\", the file's name");
  const std::string base_id = table["based_on"].value_or(std::string());
  std::shared_ptr<const VehicleDescription> base = RegisteredDescription(base_id);
  if (!base)
    problems.push_back(file + ": based_on: expected the id of a registered vehicle, not \"" +
                       base_id + "\"");
  VehicleModelSpec model = ParseVehicleModel(table["model"].as_table(), file, problems);
  if (problems.size() != before || !base) return std::nullopt;

  // Works on a copy, so the vehicle that lends its chassis stays unchanged. Whatever is not
  // replaced below comes from it.
  VehicleDescription d = *base;
  d.file = file;
  d.id = id;
  // The file's own name comes first, then the model's display name, and failing both the borrowed
  // vehicle's name stays. This must precede the move of the model below.
  if (const std::optional<std::string> name = table["name"].value<std::string>())
    d.name = *name;
  else if (!model.display_name.empty())
    d.name = model.display_name;
  d.model = std::move(model);
  return d;
}

void ReadShowroom(Showroom& s, const std::vector<std::filesystem::path>& files) {
  s.read = true;
  for (const std::filesystem::path& path : files) {
    std::vector<std::string> problems;
    std::optional<VehicleDescription> d = ReadShowVehicle(path, problems);
    for (const std::string& line : problems) {
      Log::Error(line);
      s.result.problems.push_back(line);
    }
    // A faulty file costs only its own vehicle; the others are still read.
    if (!d) {
      Log::Error("showroom: " + path.filename().string() + " is left out of the garage");
      continue;
    }
    s.result.registered.push_back(std::string(kShowroomFolder) + d->id);
    s.descriptions.push_back(std::make_shared<const VehicleDescription>(std::move(*d)));
  }
}

// Each builder holds a share of its description, which therefore outlives the Showroom it came
// from. RegisterShowroomFrom relies on this, since its Showroom ends with the call.
void Register(const Showroom& s) {
  for (const std::shared_ptr<const VehicleDescription>& d : s.descriptions)
    Resources::Register(std::string(kShowroomFolder) + d->id,
                        [d](Scene& scene) { return BuildVehicle(scene, *d); });
}

}  // namespace

ShowroomRegistration RegisterShowroomFrom(const std::filesystem::path& showroom_dir) {
  Showroom s;
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // A missing folder gives no files and an empty result, not a problem.
  if (std::filesystem::is_directory(showroom_dir, error))
    for (const auto& entry : std::filesystem::directory_iterator(showroom_dir, error))
      if (entry.path().extension() == ".toml") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ReadShowroom(s, files);
  Register(s);
  return s.result;
}

void RegisterShowroom() {
  Showroom& s = State();
  // Reading happens once, but registering is repeated at every call.
  if (!s.read) {
    // The game's show vehicles are the catalogue's vehicles on show only, each in its own file.
    std::vector<std::filesystem::path> files;
    for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles)
      if (v.on_show_only()) files.push_back(v.file);
    ReadShowroom(s, files);
  }
  Register(s);
}

// Finds only vehicles read by RegisterShowroom; before that call, and for those of
// RegisterShowroomFrom, the answer is null.
std::shared_ptr<const VehicleDescription> ShowroomDescription(std::string_view id) {
  for (const std::shared_ptr<const VehicleDescription>& d : State().descriptions)
    if (d->id == id) return d;
  return nullptr;
}

}  // namespace fp
